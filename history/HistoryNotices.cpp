/*
 * Keeps one process-wide notice handler behind a mutex and holds texts told before one is set.
 * Setting a handler delivers the held texts to it. Each handler is called after the lock is
 * released, so a handler can tell further notices without deadlocking.
 */
#include "history/HistoryNotices.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex g_noticeLock;
HistoryNoticeHandler g_handler;
std::vector<std::string> g_held;

// The engine's words without the "where[code]: " of CSqliteException.
std::string EngineWords(const std::string& text)
{
    // For "x[5]: database is locked" this gives "database is locked"; text without the marker is
    // returned whole.
    const size_t code = text.find("]: ");
    return code == std::string::npos ? text : text.substr(code + 3);
}

}  // namespace

void SetHistoryNoticeHandler(HistoryNoticeHandler handler)
{
    std::vector<std::string> held;
    {
        std::lock_guard lock(g_noticeLock);
        g_handler = std::move(handler);
        if (g_handler) {
            // An empty handler leaves the held texts waiting for a later one.
            held.swap(g_held);
        }
        // A copy is kept so the held texts are delivered outside the lock.
        handler = g_handler;
    }
    for (const std::string& text : held) {
        handler(text);
    }
}

void TellHistoryNotice(const std::string& text)
{
    HistoryNoticeHandler handler;
    {
        std::lock_guard lock(g_noticeLock);
        if (!g_handler) {
            g_held.push_back(text);
            return;
        }
        handler = g_handler;
    }
    handler(text);
}

std::string FailureText(const std::string& what, const std::string& cause)
{
    // An empty cause gives `what` alone, with no parentheses.
    return cause.empty() ? what : what + "（" + EngineWords(cause) + "）";
}

std::string FailureText(const std::string& what, const std::exception& cause)
{
    return FailureText(what, std::string(cause.what()));
}
