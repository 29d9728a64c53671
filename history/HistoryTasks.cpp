#include "history/HistoryTasks.h"

#include "history/ChannelSnapshot.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryInserts.h"
#include "history/SQLTaskPool.h"
#include "model/Project.h"

#include <ctime>

namespace {

// The snapshot is taken when the task runs, not when it was queued.
std::vector<HistorySample> TakeSnapshot()
{
    const int64_t stime = std::time(nullptr);
    if (!GetSQLTaskPool().m_bLogging) {
        return {};
    }
    return SnapshotOnlineChannels(g_Project.Devices(), stime);
}

}  // namespace

void CAddHisChannelTask::Run()
{
    const std::vector<HistorySample> samples = TakeSnapshot();
    if (!samples.empty()) {
        InsertHistoryRecords(samples);
    }
}

void CAddHisAlarmTask::Run()
{
    const std::vector<AlarmEntry> entries = AlarmEntriesOf(TakeSnapshot());
    if (!entries.empty()) {
        InsertAlarmRecords(entries);
    }
}

void CCreateHistoryIndexesTask::Run()
{
    CreateHistoryIndexes();
}
