/*
 * Fixes the integer ids by which the menu layout, the toolbar, the status-bar prompts and the
 * enable rules refer to each frame command, and the span of ids the looks menu uses.
 */
#pragma once

// Command ids of the main frame's menu and toolbar.
enum FrameCommandId : int {
    // The values are neither sorted nor contiguous, so code must match ids one by one. Each
    // enumerator is distinct, which the switch in IsFrameCommandEnabled needs.
    ID_PROJECT_NEW = 1015,
    ID_PROJECT_OPEN = 1016,
    ID_PROJECT_SAVE = 1017,
    ID_PROJECT_CLOSE = 1018,
    ID_APP_EXIT = 57665,
    ID_DEVICE_ADD = 1020,
    ID_DEVICE_DELETE = 1021,
    ID_DEVICE_PROPERTIES = 1110,
    ID_GET_MODEL = 405,
    ID_CURVE_SHOW = 627,
    ID_CURVE_HIDE = 629,
    ID_CHANNEL_RENAME = 625,
    ID_READ_CHANNEL_PARAMS = 413,
    ID_PARAMS_EXPORT = 401,
    ID_PARAMS_IMPORT = 400,
    ID_MONITOR_START = 403,
    ID_MONITOR_STOP = 404,
    ID_SCREENSHOT = 414,
    ID_READ_DEVICE_PARAMS = 412,
    ID_HISTORY_CURVE = 409,
    ID_HISTORY_ALARM = 410,
    ID_CURVE_RANGE = 32780,
    ID_SERIAL_SETTINGS = 402,
    ID_SYSTEM_SETTINGS = 411,
    ID_HELP_DOCUMENT = 406,
    ID_USER_MANUAL = 415,
    ID_APP_ABOUT = 57664,
    ID_VIEW_STATUS_BAR = 59393,
};

// Looks: 205..210 and 215..218 in the menu; 219 only by id.
constexpr int kFirstLookId = 205;
constexpr int kLastLookId = 219;
// The default lies in the first run of menu looks, 205..210.
constexpr int kDefaultLookId = 207;
