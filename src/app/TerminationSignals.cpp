/*
 * Turns SIGTERM, SIGINT and SIGHUP into an event in the Qt loop. The signal handler only writes a
 * byte into a socket pair, and a notifier on the other end runs the registered handler.
 */
#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

void WriteToPipe(int)
{
    const char byte = 1;
    // The socket is non-blocking, so a full buffer drops the byte instead of stalling the handler.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

} // namespace

void InstallTerminationSignals()
{
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = WriteToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

void OnTerminationSignal(std::function<void()> handler)
{
    if (SignalPipe[0] < 0 || !QCoreApplication::instance())
        return;
    // Owned by the application object, and gone with it.
    auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char bytes[16];
        // All pending bytes are drained, so several queued signals lead to one handler call.
        while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        handler();
    });
}
