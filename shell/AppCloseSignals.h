#pragma once
#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a call on the UI thread: the handler only writes a
// byte into a pipe that a socket notifier watches.
class AppCloseSignals : public QObject {
public:
    // Blocks the three signals in the calling thread and every thread it starts afterwards;
    // call it first in main, so a signal during start-up waits until it can be handled.
    static void HoldUntilWatched();

    // Installs the handler and unblocks the signals in the calling thread. `onSignal` runs on
    // the UI thread for every batch of signals that arrives.
    explicit AppCloseSignals(std::function<void()> onSignal);
    // Ignores the signals from then on: the program is ending, and a late signal must not
    // kill it before it has.
    ~AppCloseSignals() override;
    AppCloseSignals(const AppCloseSignals&) = delete;
    AppCloseSignals& operator=(const AppCloseSignals&) = delete;

private:
    void OnPipeReadable();

    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
