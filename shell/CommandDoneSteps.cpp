#include "shell/CommandDoneSteps.h"

namespace {

using S = CommandDoneStep;
using K = SerialCommandKind;

std::vector<S> SuccessSteps(K kind)
{
    std::vector<S> steps{S::ShowCycleTitle};
    std::vector<S> more;
    switch (kind) {
    case K::GetMainAllDevice:
        more = {S::PostRebuildOverview, S::PostResetOverview, S::RefreshTree, S::UpdateStatusBar};
        break;
    case K::ReadAllReg: more = {S::PostSetCurrentChannel}; break;
    case K::ReadSinglePlcStatus:
        more = {S::PostSetCurrentDevice, S::RefreshTree, S::UpdateStatusBar, S::AskReadAllParams};
        break;
    case K::ReadSingleChannelRegs: more = {S::ViewSetCurrentDevice, S::ViewSetCommandChannel}; break;
    case K::WatchStart: more = {S::ViewSetCurrentDevice, S::ViewKeepCurrentChannel, S::ViewWatchingOn}; break;
    case K::OnceReadAllPlcConnect:
        more = {S::RefreshTree, S::UpdateStatusBar, S::QueueReadAllStatus, S::SelectOverviewPage};
        break;
    case K::ReadAllStatus:
    case K::WriteReg: break;
    }
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

std::vector<S> FailureSteps(K kind, COMM_RESULT result, bool hasDevice)
{
    std::vector<S> steps;
    if (result == COMM_PORT_NOT_OPEN) {
        if (hasDevice) {
            steps = {S::DeviceOffline, S::RefreshTree, S::UpdateStatusBar};
        }
        steps.insert(steps.end(), {S::ClearStatusValid, S::ClearWatch});
    }
    std::vector<S> more;
    switch (kind) {
    case K::GetMainAllDevice: more = {S::ClearStatusValid, S::ShowResultBox}; break;
    case K::ReadAllStatus:
        more = {S::ClearWatch, S::ClearStatusValid, S::ShowMonitorFailedBox, S::ViewWatchingOff,
                S::CurrentDeviceOffline};
        break;
    case K::OnceReadAllPlcConnect: more = {S::RefreshTree, S::UpdateStatusBar}; break;
    default:
        if (hasDevice) {
            more = {S::DeviceOffline, S::ShowResultBox, S::RefreshTree, S::UpdateStatusBar};
        }
        more.insert(more.end(), {S::ClearStatusValid, S::ClearWatch});
        break;
    }
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

}  // namespace

std::vector<CommandDoneStep> CommandDoneSteps(SerialCommandKind kind, COMM_RESULT result, bool hasDevice)
{
    return result == COMM_OK ? SuccessSteps(kind) : FailureSteps(kind, result, hasDevice);
}
