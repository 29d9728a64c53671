#pragma once

// A logging job run by the logging worker.
class CHistoryTask {
public:
    virtual ~CHistoryTask() = default;
    virtual void Run() = 0;
};

// Writes one `history` row for every channel of every online device, in one transaction;
// nothing while logging is off.
class CAddHisChannelTask final : public CHistoryTask {
public:
    void Run() override;
};

// Writes one `alarm` row per set alarm bit of every channel of every online device, in one
// transaction; nothing while logging is off.
class CAddHisAlarmTask final : public CHistoryTask {
public:
    void Run() override;
};

// Adds the query indexes to the database (CreateHistoryIndexes); the worker's first task.
class CCreateHistoryIndexesTask final : public CHistoryTask {
public:
    void Run() override;
};
