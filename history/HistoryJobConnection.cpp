#include "history/HistoryJobConnection.h"

namespace {

thread_local const std::atomic<bool>* t_cancel = nullptr;

}  // namespace

HistoryJobConnection::HistoryJobConnection(const std::atomic<bool>& cancel)
{
    t_cancel = &cancel;
}

HistoryJobConnection::~HistoryJobConnection()
{
    t_cancel = nullptr;
}

const std::atomic<bool>* JobCancelFlag()
{
    return t_cancel;
}
