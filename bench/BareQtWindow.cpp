// The floor of a Qt Widgets program: one empty window the size of Nameprobe's main
// window, shown until the program is told to end. window_bench holds the main window's
// first appearance and its memory against it.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare_qt_window"));
    window.resize(641, 361);
    window.show();
    return QApplication::exec();
}
