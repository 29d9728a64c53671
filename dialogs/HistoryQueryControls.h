#pragma once
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class QWidget;

// Pieces the two history dialogs share: layout in dialog units, the range pickers, the device
// and channel combos, the file to export to, and the wait cursor.

// A rectangle of the dialog template (dialog units of a 9 pt font) in pixels at 96 dpi.
QRect DialogUnitRect(int x, int y, int width, int height);
// The pixels of a width and of a height in dialog units.
int DialogUnitsAcross(int units);
int DialogUnitsDown(int units);

// A picker showing "yyyy-MM-dd HH:mm:ss", set to the current time.
QDateTimeEdit* CreateRangePicker(QWidget* parent);
int64_t PickerSeconds(const QDateTimeEdit* picker);
// 0 leaves the picker as it is.
void SetPickerSeconds(QDateTimeEdit* picker, int64_t seconds);

// "全部" and "1" to "8", the first selected.
void FillChannelCombo(QComboBox* combo);
// "全部" then one entry per device id.
void FillDeviceCombo(QComboBox* combo, const std::vector<int>& deviceIds);

// The file the user picks in a save dialog; empty when cancelled. `filterId` is the string of
// the filter, written "description|pattern||".
QString ChooseSaveFile(QWidget* parent, unsigned filterId, const QString& defaultSuffix);
// Tests answer the save dialog through this; an empty chooser restores the dialog.
using SaveFileChooser = std::function<QString(QWidget* parent, const QString& filter)>;
void SetSaveFileChooser(SaveFileChooser chooser);

