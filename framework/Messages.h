#pragma once
#include <cstdint>

// The system's message numbers. A number is unique only per receiving window class.
constexpr unsigned WM_USER = 0x0400;

// Serial worker and commands -> main frame.
constexpr unsigned WM_SERIAL_COMMAND_DONE = WM_USER + 5000;
constexpr unsigned WM_LINK_STATE_CHANGED = WM_USER + 5001;
constexpr unsigned WM_PROGRESS_DIALOG_END = WM_USER + 5002;
constexpr unsigned WM_PROGRESS_STEP_RANGE = WM_USER + 5003;
constexpr unsigned WM_PROGRESS_OVERALL_RANGE = WM_USER + 5004;
constexpr unsigned WM_PROGRESS_STEP_POS = WM_USER + 5005;
constexpr unsigned WM_PROGRESS_OVERALL_POS = WM_USER + 5006;
constexpr unsigned WM_PROGRESS_TEXT = WM_USER + 5007;
constexpr unsigned WM_PROGRESS_DONE = WM_USER + 5008;
constexpr unsigned WM_RESET_OVERVIEW = WM_USER + 5009;
// The online check is at device wParam of lParam.
constexpr unsigned WM_CONNECT_PROGRESS = WM_USER + 5010;

// Sampling clock -> main view.
constexpr unsigned WM_SAMPLE_TICK = WM_USER + 1005;
constexpr unsigned WM_HISTORY_TICK = WM_USER + 1007;
constexpr unsigned WM_ALARM_TICK = WM_USER + 1008;

// Frame, project tree and LED tiles -> main view.
constexpr unsigned WM_SET_CURRENT_CHANNEL = WM_USER + 1000;
constexpr unsigned WM_SELECT_PAGE = WM_USER + 1002;
constexpr unsigned WM_REBUILD_OVERVIEW = WM_USER + 1004;
constexpr unsigned WM_SET_CURRENT_DEVICE = WM_USER + 1006;
constexpr unsigned WM_SHOW_CHANNEL_PAGE = WM_USER + 1011;

// Frame -> itself.
constexpr unsigned WM_RUN_PROGRESS_DIALOG = WM_USER + 1010;

// History-curve query thread -> its dialog.
constexpr unsigned WM_HISTORY_QUERY_DONE = WM_USER + 1000;

// Editable list control -> its parent.
constexpr unsigned WM_LIST_END_EDIT = WM_USER + 1001;
constexpr unsigned WM_LIST_CELL_DBLCLK = WM_USER + 1004;
constexpr unsigned WM_LIST_CONTEXT_MENU = WM_USER + 1005;
