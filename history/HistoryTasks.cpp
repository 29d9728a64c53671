#include "history/HistoryTasks.h"

#include "history/HistoryIndexes.h"
#include "history/HistoryInserts.h"
#include "history/SQLTaskPool.h"

void CAddHisChannelTask::Run()
{
    GetSQLTaskPool().NoteSnapshotWritten(WriteHistorySnapshot(m_samples));
}

void CAddHisAlarmTask::Run()
{
    GetSQLTaskPool().NoteSnapshotWritten(WriteAlarmSnapshot(m_entries));
}

void CCreateHistoryIndexesTask::Run()
{
    CreateHistoryIndexes();
}
