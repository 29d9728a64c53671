// The status bar's look at the rows waiting in memory: it runs off the window's thread, and what
// it finds is told on that thread.
#include "TestApplication.h"

#include "shell/HistoryDbNotices.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(15000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// A look at the writer that waits until released (a commit of the writer waiting on a reader
// holds its answer back), at most a few seconds.
class HeldLook {
public:
    RowsWaiting operator()()
    {
        m_entered = true;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait_for(lock, 3s, [this] { return m_released; });
        }
        m_returned = true;
        return {1200, 11s, "近期记录文件正被其他程序读取", true};
    }
    void Release()
    {
        {
            std::lock_guard lock(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }
    bool Entered() const { return m_entered; }
    bool Returned() const { return m_returned; }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_returned{false};
};

TEST(ShowRowsWaiting, ALookThatWaitsOnTheWriterLeavesTheWindowsThreadFree)
{
    HeldLook look;
    std::vector<QString> shown;
    QObject owner;  // ends the looks before the look goes
    ShowRowsWaiting(&owner, [&look] { return look(); }, [&shown](const QString& text, bool) { shown.push_back(text); });
    ASSERT_TRUE(WaitFor([&look] { return look.Entered(); }));

    bool windowRanWhileLookWaited = false;
    QTimer::singleShot(0, &owner, [&] {
        windowRanWhileLookWaited = !look.Returned();
        look.Release();
    });
    ASSERT_TRUE(WaitFor([&shown] { return !shown.empty(); }));
    EXPECT_TRUE(windowRanWhileLookWaited);
    EXPECT_EQ(shown.front(), QStringLiteral("有 1200 条历史记录暂存在内存中，尚未写入数据库（近期记录文件正被其他程序读取）"));
}

}  // namespace
