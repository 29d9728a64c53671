#pragma once
#include <QObject>

#include <functional>
#include <thread>

// The logging worker switched on and off for the main frame, each switch on a thread of its
// own, so the window's thread never waits for one: a stop writes what is queued and moves the
// rows into the database (a second beside a reader, more after a long run), a start opens the
// writer's files (and moves in what files left behind hold). One switch runs at a time; what is
// asked meanwhile follows once it has ended, only the last wish counting.
class CHistoryLogging : public QObject {
public:
    explicit CHistoryLogging(QObject* parent);
    // Waits for a switch still running.
    ~CHistoryLogging() override;
    CHistoryLogging(const CHistoryLogging&) = delete;
    CHistoryLogging& operator=(const CHistoryLogging&) = delete;

    // Logging on; `started` runs on this object's thread once snapshots are queued for the writer
    // (at once when logging is on already).
    void Start(std::function<void()> started);
    // Logging off: no snapshot is queued from now on; the worker stops on a thread of its own.
    void Stop();
    // Logging off, and the worker stopped when it returns (the close).
    void StopAndWait();
    // A switch runs (or has ended and not yet been told), or the worker runs.
    bool IsRunning() const;

private:
    // No snapshot queued from now on, nothing waiting for logging to be on.
    void WantOff();
    // Starts the switch that brings the worker to what is wanted, when none runs; with logging on
    // as wanted, runs what waits for it.
    void Advance();
    void OnSwitched(bool running);

    bool m_wanted = false;   // logging on, as last asked
    bool m_running = false;  // the worker's state after the last switch
    std::function<void()> m_started;
    std::jthread m_switching;
};
