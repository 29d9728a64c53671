#include "shell/CommandDoneSteps.h"

namespace {

using S = CommandDoneStep;
using K = SerialCommandKind;

std::vector<S> SuccessSteps(K kind)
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
    return steps;
}

std::vector<S> FailureSteps(K kind, COMM_RESULT result, bool hasDevice, bool tableRefused)
{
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
        more = {S::ClearStatusValid, tableRefused ? S::ShowTableRefusedBox : S::ShowResultBox};
        break;
    case K::ReadAllStatus:
        more = {S::ClearWatch,      S::ClearStatusValid, S::ViewWatchingOff,     S::AllDevicesOffline,
                S::ForgetCycleTime, S::ShowCycleTitle,   S::ShowMonitorFailedBox};
        break;
    case K::OnceReadAllPlcConnect: break;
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

std::vector<CommandDoneStep> CommandDoneSteps(SerialCommandKind kind, COMM_RESULT result, bool hasDevice,
                                              bool tableRefused)
{
    return result == COMM_OK ? SuccessSteps(kind) : FailureSteps(kind, result, hasDevice, tableRefused);
}
