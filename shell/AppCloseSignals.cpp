/*
 * Routes the close signals through a pipe the signal handler writes into. The handler puts one
 * byte into a non-blocking pipe, and a socket notifier on the read end calls OnPipeReadable on the
 * object's thread, which drains the pipe and runs the callback. HoldUntilWatched blocks the
 * signals before the object exists. The constructor installs the handler and only then unblocks
 * them, so a signal pending since start-up reaches the pipe at once. The destructor ignores the
 * signals before it closes the pipe, so the handler never writes to a closed descriptor.
 */
#include "shell/AppCloseSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends; the write end is what the signal handler may touch.
int g_pipe[2] = {-1, -1};

void OnCloseSignal(int)
{
    // write may change errno, and the interrupted code could be between a call and its own errno
    // check, so the value is put back.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

sigset_t CloseSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCloseSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes slow system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kCloseSignals) {
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void AppCloseSignals::HoldUntilWatched()
{
    const sigset_t set = CloseSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

AppCloseSignals::AppCloseSignals(std::function<void()> onSignal) : m_onSignal(std::move(onSignal))
{
    // Without the pipe the signals keep their default actions.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &AppCloseSignals::OnPipeReadable);
        SetHandler(OnCloseSignal);
    }
    const sigset_t set = CloseSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

AppCloseSignals::~AppCloseSignals()
{
    if (g_pipe[0] < 0) {
        return;
    }
    SetHandler(SIG_IGN);
    delete m_notifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void AppCloseSignals::OnPipeReadable()
{
    char bytes[64];
    // The pipe is non-blocking, so the loop ends once it is empty; several signals before the read
    // give one callback, and no stale byte fires the notifier again.
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_onSignal) {
        m_onSignal();
    }
}
