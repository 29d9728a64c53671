/*
 * Holds the static tables from which the frame builds its menu bar, toolbar, status-bar prompts
 * and looks menu. Each table is a function-local static built on its first call and returned by
 * reference, so callers may keep the reference. Entries with id 0 are separators. The command
 * tables use the FrameCommandId names, while the looks table uses raw numbers inside
 * kFirstLookId..kLastLookId.
 */
#include "shell/FrameMenuLayout.h"

#include "shell/FrameCommandIds.h"

#include <map>

const std::vector<FrameMenu>& FrameCommandMenus()
{
    // There are seven menus. The frame inserts the looks menu at index 6, which puts it before 帮助.
    // ID_GET_MODEL and ID_READ_CHANNEL_PARAMS each appear in two menus with different texts, and
    // ID_CHANNEL_RENAME appears in none.
    static const std::vector<FrameMenu> menus = {
        {"工程(&F)",
         {{ID_PROJECT_NEW, "新建(&N)\tCtrl+N"},
          {ID_PROJECT_OPEN, "打开(&O)...\tCtrl+O"},
          {ID_PROJECT_SAVE, "保存(&S)...\tCtrl+S"},
          {ID_PROJECT_CLOSE, "关闭(&C)"},
          {0, nullptr},
          {ID_APP_EXIT, "退出(&X)"}}},
        {"设备(&V)",
         {{ID_DEVICE_ADD, "添加设备(&A)"},
          {ID_DEVICE_DELETE, "删除设备(&D)"},
          {0, nullptr},
          {ID_DEVICE_PROPERTIES, "设备属性(&P)"},
          {0, nullptr},
          {ID_GET_MODEL, "获取机型(&X)"}}},
        {"通道(&C)",
         {{ID_CURVE_SHOW, "显示曲线(&S)"},
          {ID_CURVE_HIDE, "隐藏曲线(&H)"},
          {0, nullptr},
          {ID_READ_CHANNEL_PARAMS, "读取参数(&R)"},
          {0, nullptr},
          {ID_PARAMS_EXPORT, "导出参数(&E)"},
          {ID_PARAMS_IMPORT, "导入参数(&I)"}}},
        {"监控(&F)",
         {{ID_MONITOR_START, "开始监控(&O)"},
          {ID_MONITOR_STOP, "停止监控(&X)"},
          {0, nullptr},
          {ID_SCREENSHOT, "保存截图(&P)"},
          {0, nullptr},
          {ID_READ_DEVICE_PARAMS, "读取当前设备全部参数(&R)"},
          {ID_READ_CHANNEL_PARAMS, "读取当前通道参数(&C)"},
          {0, nullptr},
          {ID_GET_MODEL, "获取机型(&M)"}}},
        {"日志(&F)",
         {{ID_HISTORY_CURVE, "历史曲线(&N)"},
          {ID_HISTORY_ALARM, "历史报警(&O)"},
          {0, nullptr},
          {ID_CURVE_RANGE, "设置曲线Y轴(&S)"}}},
        {"设置(&F)", {{ID_SERIAL_SETTINGS, "串口设置(&S)"}, {ID_SYSTEM_SETTINGS, "参数设置(&P)"}}},
        {"帮助(&H)",
         {{ID_HELP_DOCUMENT, "帮助文档(&H)..."},
          {ID_USER_MANUAL, "QM-6系列使用说明书"},
          {0, nullptr},
          {ID_APP_ABOUT, "关于我们(&A)..."}}},
    };
    return menus;
}

const std::vector<FrameToolButton>& FrameToolButtons()
{
    // The toolbar leaves out close, exit, adding and deleting devices, curve show, hide and range,
    // export, import, and the help commands, so those are reached only through the menus.
    static const std::vector<FrameToolButton> buttons = {
        {ID_PROJECT_NEW, "新建", "new.png"},
        {ID_PROJECT_OPEN, "打开", "open.png"},
        {ID_PROJECT_SAVE, "保存", "save.png"},
        {0, nullptr, nullptr},
        {ID_DEVICE_PROPERTIES, "属性", "properties.png"},
        {ID_READ_DEVICE_PARAMS, "读全部", "read-all.png"},
        {ID_READ_CHANNEL_PARAMS, "读通道", "read-channel.png"},
        {0, nullptr, nullptr},
        {ID_GET_MODEL, "机型", "model.png"},
        {0, nullptr, nullptr},
        {ID_MONITOR_START, "开始", "start.png"},
        {ID_MONITOR_STOP, "停止", "stop.png"},
        {0, nullptr, nullptr},
        {ID_SCREENSHOT, "截图", "screenshot.png"},
        {0, nullptr, nullptr},
        {ID_HISTORY_CURVE, "历史曲线", "history.png"},
        {ID_HISTORY_ALARM, "历史报警", "alarm.png"},
        {0, nullptr, nullptr},
        {ID_SERIAL_SETTINGS, "串口", "serial.png"},
        {0, nullptr, nullptr},
        {ID_SYSTEM_SETTINGS, "设置", "settings.png"},
    };
    return buttons;
}

const char* CommandPrompt(int id)
{
    // ID_CHANNEL_RENAME and ID_VIEW_STATUS_BAR have no prompt here, so they get the empty string.
    static const std::map<int, const char*> prompts = {
        {ID_PROJECT_NEW, "创建温度监控工程文件"},
        {ID_PROJECT_OPEN, "打开温度监控工程文件"},
        {ID_PROJECT_SAVE, "保存温度监控工程文件"},
        {ID_PROJECT_CLOSE, "关闭当前温度监控工程"},
        {ID_APP_EXIT, "退出程序"},
        {ID_DEVICE_ADD, "向工程添加设备"},
        {ID_DEVICE_DELETE, "删除当前设备"},
        {ID_DEVICE_PROPERTIES, "修改当前设备的属性"},
        {ID_GET_MODEL, "联机测试并获取当前设备的型号"},
        {ID_CURVE_SHOW, "显示当前通道的曲线"},
        {ID_CURVE_HIDE, "隐藏当前通道的曲线"},
        {ID_READ_CHANNEL_PARAMS, "读取当前通道的参数"},
        {ID_PARAMS_EXPORT, "导出当前通道的参数"},
        {ID_PARAMS_IMPORT, "导入当前通道的参数"},
        {ID_MONITOR_START, "开始监控全部设备"},
        {ID_MONITOR_STOP, "停止监控"},
        {ID_SCREENSHOT, "把当前通道的曲线保存为图片"},
        {ID_READ_DEVICE_PARAMS, "读取当前设备的全部参数"},
        {ID_HISTORY_CURVE, "查询历史温度曲线"},
        {ID_HISTORY_ALARM, "查询历史报警记录"},
        {ID_CURVE_RANGE, "设置实时曲线的温度范围"},
        {ID_SERIAL_SETTINGS, "设置通讯串口"},
        {ID_SYSTEM_SETTINGS, "设置曲线和数据库参数"},
        {ID_HELP_DOCUMENT, "打开帮助文档"},
        {ID_USER_MANUAL, "打开QM-6系列使用说明书"},
        {ID_APP_ABOUT, "显示程序信息、版本号和版权信息"},
    };
    const auto prompt = prompts.find(id);
    // The result points into a string literal that lives as long as the program. Unknown ids give
    // "" rather than null, so callers can pass the result on without checking it.
    return prompt != prompts.end() ? prompt->second : "";
}

const std::vector<FrameLookEntry>& FrameLookMenu()
{
    // These raw ids must stay within 205..219 and include the default 207. Ids 211..214 and 219
    // have no entry.
    static const std::vector<FrameLookEntry> looks = {
        {205, "Windows 2000(&2)"},
        {206, "Office XP(&X)"},
        {207, "Windows XP(&W)"},
        {208, "Office 2003(&3)"},
        {209, "Visual Studio 200&5"},
        {210, "Visual Studio 200&8"},
        {215, "蓝色样式(&B)"},
        {216, "黑色样式(&L)"},
        {217, "银色样式(&S)"},
        {218, "水绿色样式(&A)"},
    };
    return looks;
}
