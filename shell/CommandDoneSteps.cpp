#include "shell/CommandDoneSteps.h"

namespace {

using S = CommandDoneStep;
using K = SerialCommandKind;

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
    if (facts.tableDiffers) {
        steps.push_back(S::TellTableDifferences);
    }
    return steps;
}

// A failed monitoring cycle is retried while the fault lasts: the devices show offline. Only
// one that ends monitoring stops everything that runs with it.
std::vector<S> FailedCycleSteps(const CommandDoneFacts& facts)
{
    if (!facts.monitoringEnded) {
        std::vector<S> steps{S::AllDevicesOffline};
        if (facts.tableRefused) {
            steps.push_back(S::ShowTableRefusedBox);
        }
        return steps;
    }
    return {S::ClearStatusValid, S::StopMonitoring,  S::AllDevicesOffline,
            S::ForgetCycleTime,  S::ShowCycleTitle,  S::ShowMonitorFailedBox};
}

std::vector<S> FailureSteps(K kind, COMM_RESULT result, const CommandDoneFacts& facts)
{
    if (kind == K::ReadAllStatus) {
        return FailedCycleSteps(facts);
    }
    const bool hasDevice = facts.hasDevice;
    std::vector<S> steps;
    if (result == COMM_PORT_NOT_OPEN) {
        if (hasDevice) {
            steps = {S::DeviceOffline};
        }
        steps.insert(steps.end(), {S::ClearStatusValid, S::ClearWatch});
    }
    std::vector<S> more;
    switch (kind) {
    case K::GetMainAllDevice:
        more = {S::ClearStatusValid, facts.tableRefused ? S::ShowTableRefusedBox : S::ShowResultBox};
        break;
    case K::OnceReadAllPlcConnect:
        if (facts.tableRefused) {
            more = {S::ShowTableRefusedBox};
        }
        break;
    default:
        if (hasDevice) {
            more = {S::DeviceOffline, S::ShowResultBox};
        } else if (kind == K::WatchStart) {
            // A start without a current device polls every online device; its failure is
            // told like any other start's.
            more = {S::ShowResultBox};
        }
        more.insert(more.end(), {S::ClearStatusValid, S::ClearWatch});
        break;
    }
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

}  // namespace

std::vector<CommandDoneStep> CommandDoneSteps(SerialCommandKind kind, COMM_RESULT result,
                                              const CommandDoneFacts& facts)
{
    return result == COMM_OK ? SuccessSteps(kind, facts) : FailureSteps(kind, result, facts);
}
