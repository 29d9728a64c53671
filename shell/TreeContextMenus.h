#pragma once
#include "dialogs/CurrentSelection.h"

#include <cstddef>
#include <vector>

// The kinds of node in the project tree.
enum class TreeNodeKind { None, Root, Overview, Device, Channel };

// The project pane's context-menu commands.
enum TreeCommand : int {
    kCmdScanDevices = 32781,
    kCmdConnectAll = 32784,
    kCmdDeviceProperties = 1110,
    kCmdConnectionTest = 405,
    kCmdDeleteDevice = 1021,
    kCmdShowCurve = 627,
    kCmdHideCurve = 629,
    kCmdRenameChannel = 625,
    kCmdReadChannelParams = 413,
};

struct TreeMenuItem {
    int command;
    const char* text;
};

// The menu of a node: 640 for the overview node, 1100 for a device, 1101 for a channel;
// none for the root or no node.
int TreeMenuIdForNode(TreeNodeKind kind);
std::vector<TreeMenuItem> TreeMenuItems(int menuId);

// Whether a command of the pane's menus is enabled, given the project's device count and
// the current channel.
bool IsTreeCommandEnabled(int command, size_t deviceCount, const ChannelRef& currentChannel);
