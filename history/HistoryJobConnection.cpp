#include "history/HistoryJobConnection.h"

#include "history/HistorySchema.h"
#include "history/SqliteDb.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>

#include <memory>

namespace {

struct JobConnection {
    const std::atomic<bool>* cancel = nullptr;
    std::unique_ptr<CSqliteDb> db;
};

thread_local JobConnection* t_job = nullptr;

}  // namespace

HistoryJobConnection::HistoryJobConnection(const std::atomic<bool>& cancel)
{
    t_job = new JobConnection{&cancel, nullptr};
}

HistoryJobConnection::~HistoryJobConnection()
{
    delete t_job;
    t_job = nullptr;
}

CSqliteDb& JobConnectionOr(CSqliteDb& shared)
{
    if (!t_job) {
        return shared;
    }
    if (!t_job->db) {
        auto db = std::make_unique<CSqliteDb>();
        db->Open(GetDatabasePath(), SQLITE_OPEN_READWRITE);
        db->SetBusyTimeout(kHistoryDbBusyTimeoutMs);
        db->SetCancelFlag(t_job->cancel);
        t_job->db = std::move(db);
    }
    return *t_job->db;
}

const std::atomic<bool>* JobCancelFlag()
{
    return t_job ? t_job->cancel : nullptr;
}
