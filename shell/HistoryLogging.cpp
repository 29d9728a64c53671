/*
 * Moves the task pool toward the last wished state, one switch at a time. Start and Stop record
 * the wish and call Advance, which runs the switch on m_switching and posts OnSwitched back to
 * this object's thread. OnSwitched joins that thread, stores the result and calls Advance again.
 * StopAndWait instead joins in place and stops the pool itself.
 */
#include "shell/HistoryLogging.h"

#include "framework/ReceiverThreadCall.h"
#include "history/SQLTaskPool.h"

#include <utility>

CHistoryLogging::CHistoryLogging(QObject* parent) : QObject(parent) {}

CHistoryLogging::~CHistoryLogging()
{
    if (m_switching.joinable()) {
        m_switching.join();  // before the QObject goes, so the switch's end is told to no one
    }
}

void CHistoryLogging::Start(std::function<void()> started)
{
    m_wanted = true;
    m_started = std::move(started);
    Advance();
}

void CHistoryLogging::Stop()
{
    WantOff();
    Advance();
}

void CHistoryLogging::StopAndWait()
{
    WantOff();
    if (m_switching.joinable()) {
        m_switching.join();
    }
    GetSQLTaskPool().Stop();
    m_running = false;
}

bool CHistoryLogging::IsRunning() const
{
    return m_switching.joinable() || m_running;
}

void CHistoryLogging::WantOff()
{
    GetSQLTaskPool().m_bLogging = false;
    m_wanted = false;
    m_started = {};
}

void CHistoryLogging::Advance()
{
    if (m_switching.joinable()) {
        return;  // the next step follows once this switch has ended
    }
    if (m_wanted == m_running) {
        if (m_running) {
            // std::exchange empties m_started before the call, so each handler runs once.
            if (auto started = std::exchange(m_started, {})) {
                started();
            }
        }
        return;
    }
    const bool on = m_wanted;
    m_switching = std::jthread([this, on] {
        CSQLTaskPool& tasks = GetSQLTaskPool();
        if (on) {
            tasks.Start();
            tasks.m_bLogging = true;
        } else {
            tasks.m_bLogging = false;
            tasks.Stop();
        }
        PostToReceiverThread(this, [this, on] { OnSwitched(on); });
    });
}

void CHistoryLogging::OnSwitched(bool running)
{
    // A report posted by a switch that StopAndWait already joined finds nothing to join and
    // changes no state.
    if (!m_switching.joinable()) {
        return;  // StopAndWait took it
    }
    m_switching.join();
    m_running = running;
    Advance();
}
