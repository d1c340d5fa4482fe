// The start-up floor of any Qt Core program: the application object, one line, exit.
// lookup-vs-peer.sh holds `nameprobe-cli --version` against it.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::puts("bare_qt_core 1.0");
    return 0;
}
