/*
 * Maps each tree node kind to a context-menu id and each menu id to its items, and decides which
 * tree commands are enabled. None and Root map to 0, which lists no items.
 */
#include "shell/TreeContextMenus.h"

int TreeMenuIdForNode(TreeNodeKind kind)
{
    switch (kind) {
    case TreeNodeKind::Overview:
        return 640;
    case TreeNodeKind::Device:
        return 1100;
    case TreeNodeKind::Channel:
        return 1101;
    case TreeNodeKind::None:
    case TreeNodeKind::Root:
        break;
    }
    return 0;
}

// Any id other than 640, 1100 and 1101 gives an empty list.
std::vector<TreeMenuItem> TreeMenuItems(int menuId)
{
    switch (menuId) {
    case 640:
        return {{kCmdScanDevices, "获取设备"}, {kCmdConnectAll, "一键联机"}};
    case 1100:
        return {{kCmdDeviceProperties, "设备属性(&S)"}, {kCmdConnectionTest, "联机测试(&C)"}, {kCmdDeleteDevice, "删除(&D)"}};
    case 1101:
        return {{kCmdShowCurve, "显示曲线(&S)"},
                {kCmdHideCurve, "隐藏曲线(&H)"},
                {kCmdRenameChannel, "修改名称(&S)"},
                {kCmdReadChannelParams, "更新参数(&U)"}};
    default:
        return {};
    }
}

// Connect-all needs at least one device. Show and hide need a current channel whose curve is in
// the opposite state. Every other command is always enabled.
bool IsTreeCommandEnabled(int command, size_t deviceCount, const ChannelRef& currentChannel)
{
    switch (command) {
    case kCmdConnectAll:
        return deviceCount > 0;
    case kCmdShowCurve:
        return currentChannel && !currentChannel->m_bCurveVisible;
    case kCmdHideCurve:
        return currentChannel && currentChannel->m_bCurveVisible;
    default:
        return true;
    }
}
