/*
 * Builds the chart page of the system settings: a display group with the span and time style, a
 * capture group with picture width and height, and a group of the two recording periods, each
 * number an edit driven by a CUpDownCtrl. LoadSettings fills the boxes from g_ChartSettings and
 * the time label format; ApplySettings gathers their texts into ChartPageEntries for
 * ApplyChartPageEntries and turns a refused field into a message and the focus on its box.
 */
#include "dialogs/DlgSetChart.h"

#include "dialogs/DlgSetChartUpDown.h"
#include "dialogs/DlgSetChartValues.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

QLineEdit* MakeEdit(const char* text, QWidget* parent)
{
    auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
    edit->setFixedWidth(110);
    return edit;
}

// With wrap on, stepping past the upper bound goes to the lower one and back. The range limits
// only stepping; typed text is checked by ApplyChartPageEntries.
CUpDownCtrl* MakeUpDown(QLineEdit* buddy, int lower, int upper, QWidget* parent)
{
    auto* upDown = new CUpDownCtrl(buddy, parent);
    upDown->SetRange32(lower, upper);
    upDown->SetWrap(true);
    return upDown;
}

// One row of a group: label, edit with its up-down, unit.
void AddRow(QGridLayout* grid, int row, const char* label, QLineEdit* edit, CUpDownCtrl* upDown, const char* unit)
{
    // The grid is installed on its group box in MakeGroup, so the labels become children of that
    // box.
    QWidget* parent = grid->parentWidget();
    grid->addWidget(new QLabel(QString::fromUtf8(label), parent), row, 0);
    auto* field = new QHBoxLayout;
    field->setSpacing(0);
    field->addWidget(edit);
    field->addWidget(upDown);
    grid->addLayout(field, row, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(unit), parent), row, 2);
}

// The group box is returned through the out parameter so the caller can place it in the page
// layout.
QGridLayout* MakeGroup(const char* title, QWidget* parent, QGroupBox** box)
{
    *box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* grid = new QGridLayout(*box);
    // The empty fourth column takes the spare width, keeping the rows packed to the left.
    grid->setColumnStretch(3, 1);
    grid->setVerticalSpacing(14);
    return grid;
}

QString RefusalText(ChartPageField field)
{
    switch (field) {
    case ChartPageField::SpanTooShort:
        // The loaded strings must hold printf conversions that match the int arguments passed with
        // them.
        return QString::asprintf(LoadString(10455).c_str(), kMinSpanMinutes);
    case ChartPageField::SpanTooLong:
        return QString::asprintf("时间范围不能超过 %d 分钟！", kMaxSpanMinutes);
    case ChartPageField::TimeStyle:
        return LoadQString(10454);
    case ChartPageField::CaptureWidth:
        return QString::asprintf(LoadString(10456).c_str(), kMinCaptureWidth, kMaxCaptureWidth);
    case ChartPageField::CaptureHeight:
        return QString::asprintf(LoadString(10457).c_str(), kMinCaptureHeight, kMaxCaptureHeight);
    case ChartPageField::HistoryPeriod:
        return QString::asprintf("通道温度范围有误！\n\n(%d - %d)", kMinRecordPeriod, kMaxRecordPeriod);
    case ChartPageField::AlarmPeriod:
        return QString::asprintf("报警频率范围有误！\n\n(%d - %d)", kMinRecordPeriod, kMaxRecordPeriod);
    case ChartPageField::None: break;
    }
    return {};
}

}  // namespace

// Members are initialised in header declaration order, where the edits come before the up-downs,
// so each up-down gets a built buddy; reordering the header would hand MakeUpDown a null edit.
CDlgSetChart::CDlgSetChart(QWidget* parent)
    : QWidget(parent),
      m_cbTimeStyle(new QComboBox(this)),
      m_edSpan(MakeEdit("1", this)),
      m_edCapHeight(MakeEdit("500", this)),
      m_edCapWidth(MakeEdit("800", this)),
      m_edHisPeriod(MakeEdit("1", this)),
      m_edAlarmPeriod(MakeEdit("1", this)),
      m_spinSpan(MakeUpDown(m_edSpan, 2, 120, this)),
      m_spinHisPeriod(MakeUpDown(m_edHisPeriod, 1, 86400, this)),
      m_spinAlarmPeriod(MakeUpDown(m_edAlarmPeriod, 1, 86400, this)),
      m_spinCapWidth(MakeUpDown(m_edCapWidth, 800, 9600, this)),
      m_spinCapHeight(MakeUpDown(m_edCapHeight, 500, 5400, this))
{
    QGroupBox* display = nullptr;
    QGridLayout* displayGrid = MakeGroup("显示", this, &display);
    AddRow(displayGrid, 0, "时间范围:", m_edSpan, m_spinSpan, "(分钟)");
    displayGrid->addWidget(new QLabel(QStringLiteral("时间样式:"), display), 1, 0);
    displayGrid->addWidget(m_cbTimeStyle, 1, 1, 1, 2);

    QGroupBox* capture = nullptr;
    QGridLayout* captureGrid = MakeGroup("截屏", this, &capture);
    AddRow(captureGrid, 0, "截屏宽度:", m_edCapWidth, m_spinCapWidth, "(像素)");
    AddRow(captureGrid, 1, "截屏高度:", m_edCapHeight, m_spinCapHeight, "(像素)");

    QGroupBox* periods = nullptr;
    QGridLayout* periodGrid = MakeGroup("历史采集频率", this, &periods);
    AddRow(periodGrid, 0, "通道温度:", m_edHisPeriod, m_spinHisPeriod, "(秒)");
    AddRow(periodGrid, 1, "报警频率:", m_edAlarmPeriod, m_spinAlarmPeriod, "(秒)");
    // The period group spans both rows of the page; this stretch keeps its two rows at the top.
    periodGrid->setRowStretch(2, 1);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setHorizontalSpacing(18);
    layout->setVerticalSpacing(18);
    layout->addWidget(display, 0, 0);
    layout->addWidget(capture, 1, 0);
    // The period group takes column 1 across rows 0 and 1.
    layout->addWidget(periods, 0, 1, 2, 1);
    layout->setRowStretch(2, 1);
}

void CDlgSetChart::LoadSettings()
{
    m_spinSpan->SetPos32(g_ChartSettings.spanMinutes);

    // Cleared first so each load does not add the style names again.
    m_cbTimeStyle->clear();
    for (const char* text : g_TimeStyleTexts) {
        m_cbTimeStyle->addItem(QString::fromUtf8(text));
    }
    m_cbTimeStyle->setCurrentIndex(TimeStyleOfFormat(GetTimeLabelFormat()));

    const Rect capture = g_ChartSettings.captureRect;
    // The size is derived from the rectangle: left 0 and right 800 give a width of 800.
    m_edCapWidth->setText(QString::number(static_cast<uint32_t>(capture.right - capture.left)));
    m_edCapHeight->setText(QString::number(static_cast<uint32_t>(capture.bottom - capture.top)));

    // Stored in milliseconds, shown in seconds; 5000 ms shows 5, and 1500 ms shows 1 because
    // integer division drops the rest.
    m_spinHisPeriod->SetPos32(g_ChartSettings.channelRecordPeriodMs / 1000);
    m_spinAlarmPeriod->SetPos32(g_ChartSettings.alarmRecordPeriodMs / 1000);
}

bool CDlgSetChart::ApplySettings()
{
    // The time style goes as an index, -1 when nothing is selected.
    const ChartPageEntries entries{m_edSpan->text().toStdString(),      m_cbTimeStyle->currentIndex(),
                                   m_edCapWidth->text().toStdString(),  m_edCapHeight->text().toStdString(),
                                   m_edHisPeriod->text().toStdString(), m_edAlarmPeriod->text().toStdString()};
    const ChartPageField refused = ApplyChartPageEntries(entries);
    if (refused == ChartPageField::None) {
        return true;
    }
    ShowPromptBox(this, RefusalText(refused), MessageIcon::Information);
    switch (refused) {
    // Focusing an up-down passes the focus on to its edit.
    case ChartPageField::TimeStyle: m_cbTimeStyle->setFocus(); break;
    case ChartPageField::CaptureWidth: m_spinCapWidth->setFocus(); break;
    case ChartPageField::CaptureHeight: m_spinCapHeight->setFocus(); break;
    case ChartPageField::HistoryPeriod: m_spinHisPeriod->setFocus(); break;
    case ChartPageField::AlarmPeriod: m_spinAlarmPeriod->setFocus(); break;
    // Both span refusals, too short and too long, land on the span control.
    default: m_spinSpan->setFocus(); break;
    }
    return false;
}
