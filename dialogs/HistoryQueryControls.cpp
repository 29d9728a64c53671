/*
 * Converts dialog-template units to pixels with fixed per-unit factors, makes and reads the
 * date-time pickers, fills the device and channel combos, and asks for a save file. The save file
 * comes from a chooser installed through SetSaveFileChooser when one is set, else from
 * RunFileDialog. The chooser is global state guarded by a mutex.
 */
#include "dialogs/HistoryQueryControls.h"

#include "framework/FileDialog.h"
#include "framework/StringTable.h"

#include <QComboBox>
#include <QDateTimeEdit>

#include <cmath>
#include <mutex>

namespace {

constexpr double kPixelsPerHorizontalUnit = 1.5;
constexpr double kPixelsPerVerticalUnit = 1.625;

std::mutex g_chooserMutex;
SaveFileChooser g_chooser;

// "Tervana Excel(*.xls)|*.xls||" as a Qt name filter.
QString QtNameFilter(const QString& filter)
{
    // Pieces alternate description and pattern, so "A|*.a||" splits into "A", "*.a", "", "" and
    // gives "A (*.a)". The empty description after "||" ends the loop. A description already
    // holding '(' is kept as it is.
    const QStringList pieces = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < pieces.size(); i += 2) {
        if (pieces[i].isEmpty()) {
            break;
        }
        filters << (pieces[i].contains('(') ? pieces[i] : pieces[i] + " (" + pieces[i + 1] + ")");
    }
    return filters.join(";;");
}

}  // namespace

QRect DialogUnitRect(int x, int y, int width, int height)
{
    // Each value is rounded on its own: 10 units give 15 pixels across and 16 down (16.25
    // rounded). A rectangle's right edge can therefore differ by a pixel from the rounded sum of x
    // and width.
    const auto h = [](int units) { return static_cast<int>(std::lround(units * kPixelsPerHorizontalUnit)); };
    const auto v = [](int units) { return static_cast<int>(std::lround(units * kPixelsPerVerticalUnit)); };
    return QRect(h(x), v(y), h(width), v(height));
}

int DialogUnitsAcross(int units)
{
    return DialogUnitRect(0, 0, units, 0).width();
}

int DialogUnitsDown(int units)
{
    return DialogUnitRect(0, 0, 0, units).height();
}

QDateTimeEdit* CreateRangePicker(QWidget* parent)
{
    auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    picker->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    picker->setCalendarPopup(true);
    return picker;
}

int64_t PickerSeconds(const QDateTimeEdit* picker)
{
    return picker->dateTime().toSecsSinceEpoch();
}

void SetPickerSeconds(QDateTimeEdit* picker, int64_t seconds)
{
    // A stored 0 means nothing was kept, so the picker keeps the current time CreateRangePicker
    // gave it.
    if (seconds != 0) {
        picker->setDateTime(QDateTime::fromSecsSinceEpoch(seconds));
    }
}

void FillChannelCombo(QComboBox* combo)
{
    combo->clear();
    combo->addItem(LoadQString(35004));
    for (unsigned channel = 1; channel <= 8; ++channel) {
        combo->addItem(QString::number(channel));
    }
    combo->setCurrentIndex(0);
}

void FillDeviceCombo(QComboBox* combo, const std::vector<int>& deviceIds)
{
    combo->clear();
    combo->addItem(LoadQString(35004));
    for (int id : deviceIds) {
        combo->addItem(QString::number(static_cast<unsigned>(id)));
    }
}

QString ChooseSaveFile(QWidget* parent, unsigned filterId, const QString& defaultSuffix)
{
    const QString filter = QtNameFilter(LoadQString(filterId));
    SaveFileChooser chooser;
    {
        std::lock_guard lock(g_chooserMutex);
        // The chooser is copied under the lock and called after it is released. A chooser that
        // calls SetSaveFileChooser would otherwise block on the same mutex.
        chooser = g_chooser;
    }
    if (chooser) {
        return chooser(parent, filter);
    }
    return RunFileDialog(parent, {true, filter, defaultSuffix, defaultSuffix, QString(), QString()});
}

void SetSaveFileChooser(SaveFileChooser chooser)
{
    std::lock_guard lock(g_chooserMutex);
    g_chooser = std::move(chooser);
}

