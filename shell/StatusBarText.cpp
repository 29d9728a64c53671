/*
 * Builds the status-pane texts and the window title from string-table entries and device state.
 */
#include "shell/StatusBarText.h"

#include "comm/ModbusMaster.h"
#include "framework/StringTable.h"
#include "model/Device.h"

QString CurrentDevicePaneText(const CDevice* device, const CDeviceChannel* channel)
{
    if (device == nullptr) {
        return QStringLiteral(" ");
    }
    const QString name = QString::fromStdString(device->m_strShowName);
    if (channel == nullptr) {
        return name;
    }
    // The channel only chooses the format; the station is shown masked to its low byte, so 0x1F05
    // shows as 5.
    return QStringLiteral("%1 -- %2").arg(name).arg(device->m_nStation & 0xFF);
}

QString ComPortPaneText(int comNumber)
{
    // -1 stands for no port and selects string 10202.
    return comNumber == -1 ? LoadQString(10202) : QStringLiteral("COM%1").arg(static_cast<unsigned>(comNumber));
}

QString LinkStatePaneText(bool linkOnline)
{
    // The suffix is added only when the link is online and the adapter echoes.
    if (linkOnline && ModbusAdapterEchoes()) {
        return LoadQString(10023) + QStringLiteral("，适配器回显");
    }
    return LoadQString(linkOnline ? 10023 : 10203);
}

QString MakerPaneText()
{
    return LoadQString(10204);
}

QString FrameTitleText(std::optional<uint32_t> cycleMs)
{
    if (!cycleMs) {
        return LoadQString(10022);
    }
    // String 35009 is formatted with the title string and the cycle time in milliseconds.
    return QString::asprintf(LoadString(35009).c_str(), LoadString(10022).c_str(), static_cast<unsigned>(*cycleMs));
}
