/*
 * Carries SIGTERM, SIGHUP and SIGINT to the event loop: the handler writes one byte into a socket
 * pair, and a notifier on the other end calls drain(), which empties it and emits
 * shutdownRequested().
 */
#include "platform/ShutdownSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vb {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int) {
    // Only async-signal-safe work here: one byte into the pipe.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

ShutdownSignals::ShutdownSignals(QObject *parent)
    : QObject(parent) {
    // When the pair cannot be made, no handler is installed and isValid() stays false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::drain);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps system calls interrupted by the signal from failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals() {
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    delete m_notifier;
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void ShutdownSignals::drain() {
    char buffer[64];
    // The socket is non-blocking, so this stops once empty; several signals at once give one
    // emission.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT shutdownRequested();
}

} // namespace vb
