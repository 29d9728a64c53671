/*
 * Turns each report of rows waiting in memory into status-bar and box texts, remembering whether
 * the status was shown and whether the box was, so each spell of waiting gets at most one box.
 */
#include "history/RowsWaitingNotice.h"

#include "history/HistoryNotices.h"

CRowsWaitingNotice::Told CRowsWaitingNotice::Update(const RowsWaiting& now)
{
    Told told;
    // Resetting both flags gives the next spell of waiting a fresh box.
    if (now.rows == 0) {
        if (m_statusShown) {
            told.status = "暂存的历史记录已全部写入数据库";
            told.written = true;
        }
        m_statusShown = false;
        m_boxShown = false;
        return told;
    }
    // A passing lock stays silent for its first kStatusAfter; a failure is reported at once.
    if (now.busy && now.waited < kStatusAfter) {
        return told;
    }
    const std::string rows = std::to_string(now.rows);
    told.status = FailureText("有 " + rows + " 条历史记录暂存在内存中，尚未写入数据库", now.reason);
    m_statusShown = true;
    if (now.waited >= kBoxAfter && !m_boxShown) {
        told.box = FailureText("历史数据库已超过一分钟无法写入，有 " + rows +
                                   " 条历史记录暂存在内存中；可写入后自动写入，停止记录时保存到数据库旁的文件中",
                               now.reason);
        m_boxShown = true;
    }
    return told;
}
