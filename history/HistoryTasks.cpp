/*
 * Each task hands its rows to the pool's shared writer.
 */
#include "history/HistoryTasks.h"

#include "history/SQLTaskPool.h"

void CAddHisChannelTask::Run()
{
    GetSQLTaskPool().Writer().AddHistory(m_samples);
}

void CAddHisAlarmTask::Run()
{
    GetSQLTaskPool().Writer().AddAlarms(m_entries);
}
