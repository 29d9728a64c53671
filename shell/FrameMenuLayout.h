#pragma once
#include <cstddef>
#include <vector>

// One entry of a menu: a command with its menu text, or a separator (id 0).
struct FrameMenuEntry {
    int id;
    const char* text;
};

struct FrameMenu {
    const char* title;
    std::vector<FrameMenuEntry> entries;
};

// The command menus of the menu bar in order, without the looks menu (built by the frame
// between 设置 and 帮助).
const std::vector<FrameMenu>& FrameCommandMenus();
// Index in the menu bar before which the looks menu goes.
constexpr size_t kLooksMenuPosition = 6;

// A toolbar button: the short label under the image. id 0 is a separator.
struct FrameToolButton {
    int id;
    const char* label;
    const char* icon;  // file name in the frame's pictures
};
const std::vector<FrameToolButton>& FrameToolButtons();

// The prompt of a command of the menus and the toolbar, shown in the status bar while the
// pointer is on its menu entry or button (and as the button's tooltip); empty for other ids.
const char* CommandPrompt(int id);

// The looks of the 皮肤外观 menu.
struct FrameLookEntry {
    int id;
    const char* text;
};
const std::vector<FrameLookEntry>& FrameLookMenu();
