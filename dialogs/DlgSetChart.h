#pragma once
#include <QWidget>

class CUpDownCtrl;
class QComboBox;
class QLineEdit;

// The "曲线" page of the system settings: the live curve's span and time labels, the size
// of saved pictures and the two logging periods, taken into g_ChartSettings on 确定.
class CDlgSetChart : public QWidget {
    Q_OBJECT
public:
    explicit CDlgSetChart(QWidget* parent);

    // Shows the values of g_ChartSettings.
    void LoadSettings();
    // Takes the page's values; false (with a message and the focus on the offending box)
    // when a check refused one, the values before it being taken already.
    bool ApplySettings();

    QComboBox* m_cbTimeStyle;
    QLineEdit* m_edSpan;
    QLineEdit* m_edCapHeight;
    QLineEdit* m_edCapWidth;
    QLineEdit* m_edHisPeriod;
    QLineEdit* m_edAlarmPeriod;
    CUpDownCtrl* m_spinSpan;
    CUpDownCtrl* m_spinHisPeriod;
    CUpDownCtrl* m_spinAlarmPeriod;
    CUpDownCtrl* m_spinCapWidth;
    CUpDownCtrl* m_spinCapHeight;
};
