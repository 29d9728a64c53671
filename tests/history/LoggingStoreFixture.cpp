/*
 * Shared plumbing for logging-store tests. SetUp routes the store's notices into a list guarded by
 * a mutex, and Notices copies that list out. TearDown stops the task pool before dropping the
 * handler, which captures this, so a notice told while stopping still lands in the list.
 * RunKilledAtStep forks a child to cut work off at a chosen step.
 */
#include "LoggingStoreFixture.h"

#include "history/HistoryNotices.h"
#include "history/SQLTaskPool.h"
#include "history/StepProbe.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

void LoggingStoreFixture::SetUp()
{
    HistoryDbFixture::SetUp();
    SetHistoryNoticeHandler([this](const std::string& text) {
        std::lock_guard lock(m_noticeLock);
        m_notices.push_back(text);
    });
    std::lock_guard lock(m_noticeLock);
    m_notices.clear();  // told while no test listened
}

void LoggingStoreFixture::TearDown()
{
    GetSQLTaskPool().Stop();
    SetHistoryNoticeHandler({});
    HistoryDbFixture::TearDown();
}

std::vector<std::string> LoggingStoreFixture::Notices()
{
    std::lock_guard lock(m_noticeLock);
    return m_notices;
}

namespace {

int g_stepsLeft = 0;

}  // namespace

bool RunKilledAtStep(int step, const std::function<void()>& work, const std::function<void()>& prepare)
{
    const pid_t child = fork();
    if (child == 0) {
        prepare();
        g_stepsLeft = step;
        // With step 3 the third probe call kills the child; with 0 the first call takes the count
        // to -1, so no call kills it and the child leaves through _exit(0).
        SetStepProbe([] {
            if (--g_stepsLeft == 0) {
                raise(SIGKILL);
            }
        });
        work();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return false;
    }
    return step == 0 ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                     : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string LoggingStoreFixture::RowsTwice()
{
    return RunSqlite3(DbPath(), "SELECT COUNT(*) FROM (SELECT 1 FROM history GROUP BY stime, deviceid, "
                                "channelid HAVING COUNT(*) > 1);");
}

void LoggingStoreFixture::CommitSeconds(CHistoryWriter& writer, int64_t from, int seconds)
{
    for (int s = 0; s < seconds; ++s) {
        writer.AddHistory(SecondOfTwoDevices(from + s));
        ASSERT_EQ(writer.CommitGroup().written, 6u) << s;
    }
}
