#include "shell/CommandDoneSteps.h"

namespace {

using S = CommandDoneStep;
using K = SerialCommandKind;

// What a read of the main unit's table is to tell: its differences (once), or that it agrees
// again, and the devices it lists again.
void AddTableNotices(const CommandDoneFacts& facts, std::vector<S>& steps)
{
    if (facts.tableDiffers) {
        steps.push_back(S::TellTableDifferences);
    } else if (facts.tableAgrees) {
        steps.push_back(S::ForgetTableNotice);
    }
    if (facts.tableRelisted) {
        steps.push_back(S::TellTableRelisted);
    }
}

std::vector<S> SuccessSteps(K kind, const CommandDoneFacts& facts)
{
    std::vector<S> steps;
    if (kind == K::ReadAllStatus) {
        steps.push_back(S::KeepCycleTime);
    }
    steps.push_back(S::ShowCycleTitle);
    std::vector<S> more;
    switch (kind) {
    case K::GetMainAllDevice:
        more = {S::ShowScannedProject, S::PostRebuildOverview, S::PostResetOverview};
        break;
    case K::ReadAllReg: more = {S::PostSetCurrentChannel}; break;
    case K::ReadSinglePlcStatus:
        more = {S::PostSetCurrentDevice, S::AskReadAllParams};
        break;
    case K::ReadSingleChannelRegs: more = {S::ViewSetCurrentDevice, S::ViewSetCommandChannel}; break;
    case K::WatchStart: more = {S::ViewSetCurrentDevice, S::ViewKeepCurrentChannel, S::ViewWatchingOn}; break;
    case K::OnceReadAllPlcConnect: more = {S::QueueReadAllStatus, S::SelectOverviewPage}; break;
    case K::ReadAllStatus:
    case K::WriteReg: break;
    }
    steps.insert(steps.end(), more.begin(), more.end());
    AddTableNotices(facts, steps);
    return steps;
}

// A failed monitoring cycle is retried while the fault lasts: the devices show offline and
// the title names no cycle. Only one that ends monitoring stops everything that runs with it.
std::vector<S> FailedCycleSteps(const CommandDoneFacts& facts)
{
    if (!facts.monitoringEnded) {
        std::vector<S> steps{S::AllDevicesOffline, S::ForgetCycleTime, S::ShowCycleTitle};
        if (facts.afterConnect) {
            steps.push_back(S::RetryConnectCycle);
        }
        if (facts.tableRefused) {
            steps.push_back(S::ShowTableRefusedBox);
        }
        AddTableNotices(facts, steps);
        return steps;
    }
    return {S::ClearStatusValid, S::StopMonitoring,  S::AllDevicesOffline,
            S::ForgetCycleTime,  S::ShowCycleTitle,  S::ShowMonitorFailedBox};
}

// A failed user command is that command's failure: its box, and monitoring goes on. Only a
// failed start of monitoring ends it, whole.
std::vector<S> FailureSteps(K kind, const CommandDoneFacts& facts)
{
    if (kind == K::ReadAllStatus) {
        return FailedCycleSteps(facts);
    }
    std::vector<S> steps;
    if (facts.hasDevice) {
        steps.push_back(S::DeviceOffline);
    }
    switch (kind) {
    case K::GetMainAllDevice:
        steps.insert(steps.end(), {S::ClearStatusValid, facts.tableRefused ? S::ShowTableRefusedBox : S::ShowResultBox});
        break;
    case K::OnceReadAllPlcConnect:
        if (facts.tableRefused) {
            steps.push_back(S::ShowTableRefusedBox);
        } else if (facts.tableReadFailed) {
            steps.push_back(S::ShowTableReadFailedBox);
        }
        break;
    case K::WatchStart:
        // A start without a current device polls every online device; its failure is told
        // like any other start's.
        steps.insert(steps.end(), {S::ClearStatusValid, S::StopMonitoring, S::ShowResultBox});
        break;
    default:
        if (facts.hasDevice) {
            steps.push_back(S::ShowResultBox);
        }
        break;
    }
    return steps;
}

}  // namespace

std::vector<CommandDoneStep> CommandDoneSteps(SerialCommandKind kind, COMM_RESULT result,
                                              const CommandDoneFacts& facts)
{
    return result == COMM_OK ? SuccessSteps(kind, facts) : FailureSteps(kind, facts);
}
