#include "dialogs/DlgHistoryAlarm.h"

#include "dialogs/HistoryQueryControls.h"
#include "dialogs/HistoryQueryTimeRange.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "history/HistoryQueries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

const char* const kSection = "Alarm";
constexpr int kDialogWidthUnits = 800;
constexpr int kDialogHeightUnits = 388;

struct ListColumn {
    unsigned headingId;
    int width;
};
constexpr ListColumn kListColumns[] = {{35100, 100}, {35101, 150}, {35102, 100}, {35103, 100},
                                       {35104, 100}, {35105, 150}, {35106, 100}};

// Workbook widths of the seven columns (1/256 of a character); 类型 and PV are ours to choose.
constexpr int32_t kExportWidths[] = {1500, 5200, 1500, 4500, 1500, 4500, 2500};

const char* const kAlarmTypeBoxTitles[] = {"全部报警",   "上限报警",     "下限报警", "正偏差报警",
                                           "负偏差报警", "输入超量报警", "AL1报警",  "AL2报警"};

void ShowError(QWidget* parent, unsigned id)
{
    ShowPromptBox(parent, LoadQString(id), MessageIcon::Error);
}

}  // namespace

CDlgHistoryAlarm::CDlgHistoryAlarm(QWidget* parent)
    : QDialog(parent),
      m_deviceListLink(std::make_shared<DeviceListLink>(this, &CDlgHistoryAlarm::OnDeviceListLoaded)),
      m_queryLink(std::make_shared<QueryLink>(this, &CDlgHistoryAlarm::OnQueryFinished))
{
    setWindowTitle("历史报警");
    setFixedSize(DialogUnitRect(0, 0, kDialogWidthUnits, kDialogHeightUnits).size());
    CreateControls();
    InitControls();
    LoadTimeRange();
    FillChannelCombo(m_cbChannel);
    m_cbDevice->setCurrentIndex(0);
    StartHistoryQueryThread<CDlgHistoryAlarm, LoggedDevices>(m_deviceListLink,
                                                            [] { return LoadLoggedDevices(&ListAlarmDevices); });
}

CDlgHistoryAlarm::~CDlgHistoryAlarm()
{
    m_deviceListLink->Cut();
    m_queryLink->Cut();
}

void CDlgHistoryAlarm::CreateControls()
{
    (new QGroupBox("选项", this))->setGeometry(DialogUnitRect(7, 11, 391, 49));
    (new QGroupBox("报警类型", this))->setGeometry(DialogUnitRect(403, 11, 298, 49));
    (new QLabel("选择设备号:", this))->setGeometry(DialogUnitRect(10, 23, 44, 10));
    (new QLabel("选择通道号:", this))->setGeometry(DialogUnitRect(10, 42, 44, 10));
    m_cbDevice = new QComboBox(this);
    m_cbDevice->setGeometry(DialogUnitRect(54, 21, 61, 13));
    m_cbChannel = new QComboBox(this);
    m_cbChannel->setGeometry(DialogUnitRect(54, 40, 61, 13));
    m_rbAllDates = new QRadioButton("全部日期", this);
    m_rbAllDates->setGeometry(DialogUnitRect(139, 23, 62, 10));
    m_rbRange = new QRadioButton("指定范围", this);
    m_rbRange->setGeometry(DialogUnitRect(139, 43, 62, 10));
    m_stStart = new QLabel("开始日期:", this);
    m_stStart->setGeometry(DialogUnitRect(216, 23, 36, 10));
    m_stEnd = new QLabel("结束日期:", this);
    m_stEnd->setGeometry(DialogUnitRect(216, 43, 36, 10));
    m_dtStart = CreateRangePicker(this);
    m_dtStart->setGeometry(DialogUnitRect(256, 21, 136, 15));
    m_dtEnd = CreateRangePicker(this);
    m_dtEnd->setGeometry(DialogUnitRect(256, 40, 136, 15));
    for (int i = 0; i < static_cast<int>(m_chkAlarmType.size()); ++i) {
        m_chkAlarmType[i] = new QCheckBox(kAlarmTypeBoxTitles[i], this);
        m_chkAlarmType[i]->setGeometry(DialogUnitRect(410 + (i % 4) * 72, 23 + (i / 4) * 19, 70, 10));
    }
    m_btnQuery = new QPushButton("查询", this);
    m_btnQuery->setGeometry(DialogUnitRect(705, 15, 80, 20));
    m_btnExport = new QPushButton("导出Excel", this);
    m_btnExport->setGeometry(DialogUnitRect(705, 39, 80, 20));
    for (QPushButton* button : {m_btnQuery, m_btnExport}) {
        button->setAutoDefault(false);
    }
    m_list = new QTreeWidget(this);
    m_list->setGeometry(DialogUnitRect(7, 69, 786, 312));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(m_btnQuery, &QPushButton::clicked, this, &CDlgHistoryAlarm::OnQuery);
    connect(m_btnExport, &QPushButton::clicked, this, &CDlgHistoryAlarm::OnExportXls);
    connect(m_rbAllDates, &QRadioButton::clicked, this, &CDlgHistoryAlarm::OnRadioAllDates);
    connect(m_rbRange, &QRadioButton::clicked, this, &CDlgHistoryAlarm::OnRadioRange);
    connect(m_chkAlarmType[0], &QCheckBox::clicked, this, &CDlgHistoryAlarm::OnAllAlarmTypes);
    for (int i = 1; i < static_cast<int>(m_chkAlarmType.size()); ++i) {
        connect(m_chkAlarmType[i], &QCheckBox::clicked, this, &CDlgHistoryAlarm::OnAlarmType);
    }
}

void CDlgHistoryAlarm::InitControls()
{
    QStringList headings;
    for (const ListColumn& column : kListColumns) {
        headings << LoadQString(column.headingId);
    }
    m_list->setHeaderLabels(headings);
    for (int i = 0; i < static_cast<int>(std::size(kListColumns)); ++i) {
        m_list->setColumnWidth(i, kListColumns[i].width);
        m_list->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_rbAllDates->setChecked(true);
    OnRadioAllDates();
    OnAllAlarmTypes();
}

void CDlgHistoryAlarm::LoadTimeRange()
{
    const QueryTimeRange range = LoadQueryTimeRange(kSection);
    SetPickerSeconds(m_dtStart, range.start);
    SetPickerSeconds(m_dtEnd, range.end);
}

void CDlgHistoryAlarm::SaveTimeRange()
{
    SaveQueryTimeRange(kSection, {PickerSeconds(m_dtStart), PickerSeconds(m_dtEnd)});
}

void CDlgHistoryAlarm::ShowRangeControls(bool show)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_stStart, m_stEnd, m_dtStart, m_dtEnd}) {
        control->setVisible(show);
    }
}

void CDlgHistoryAlarm::OnRadioAllDates()
{
    m_rbAllDates->setChecked(true);
    ShowRangeControls(false);
}

void CDlgHistoryAlarm::OnRadioRange()
{
    m_rbAllDates->setChecked(false);
    ShowRangeControls(true);
}

void CDlgHistoryAlarm::OnAllAlarmTypes()
{
    const bool all = m_chkAlarmType[0]->isChecked();
    for (int i = 1; i < static_cast<int>(m_chkAlarmType.size()); ++i) {
        if (all) {
            m_chkAlarmType[i]->setChecked(true);
        }
        m_chkAlarmType[i]->setEnabled(!all);
    }
}

void CDlgHistoryAlarm::OnAlarmType()
{
    for (int i = 1; i < static_cast<int>(m_chkAlarmType.size()); ++i) {
        if (!m_chkAlarmType[i]->isChecked()) {
            m_chkAlarmType[0]->setChecked(false);
            return;
        }
    }
}

void CDlgHistoryAlarm::OnDeviceListLoaded(LoggedDevices& devices)
{
    switch (devices.result) {
    case LoggedDevices::Result::DatabaseClosed:
        ShowError(this, 35001);
        return;
    case LoggedDevices::Result::Failed:
        m_deviceIds = std::move(devices.ids);
        ShowError(this, 35002);
        return;
    case LoggedDevices::Result::Empty:
        m_deviceIds.clear();
        ShowError(this, 35013);
        return;
    case LoggedDevices::Result::Loaded:
        m_deviceIds = std::move(devices.ids);
        FillDeviceCombo(m_cbDevice, m_deviceIds);
        m_cbDevice->setCurrentIndex(0);
        return;
    }
}

AlarmQueryRequest CDlgHistoryAlarm::ReadQueryRequest() const
{
    AlarmQueryRequest request;
    request.haveDeviceIds = !m_deviceIds.empty();
    request.deviceIndex = m_cbDevice->currentIndex();
    request.deviceText = m_cbDevice->currentText().toStdString();
    request.channelIndex = m_cbChannel->currentIndex();
    request.channelText = m_cbChannel->currentText().toStdString();
    request.range = m_rbRange->isChecked();
    request.start = PickerSeconds(m_dtStart);
    request.end = PickerSeconds(m_dtEnd);
    request.allTypes = m_chkAlarmType[0]->isChecked();
    for (int i = 0; i < kAlarmTypeBoxCount; ++i) {
        request.typeChecked[i] = m_chkAlarmType[i + 1]->isChecked();
    }
    return request;
}

void CDlgHistoryAlarm::OnQuery()
{
    // The disabled button keeps a second query from starting while this one runs.
    m_btnQuery->setEnabled(false);
    const AlarmQueryRequest request = ReadQueryRequest();
    StartHistoryQueryThread<CDlgHistoryAlarm, AlarmQueryOutcome>(m_queryLink,
                                                                 [request] { return RunAlarmQuery(request); });
}

void CDlgHistoryAlarm::OnQueryFinished(AlarmQueryOutcome& outcome)
{
    if (outcome.refusalId != 0) {
        ShowError(this, outcome.refusalId);
        if (outcome.focus == AlarmQueryOutcome::Focus::DeviceCombo) {
            m_cbDevice->setFocus();
        } else if (outcome.focus == AlarmQueryOutcome::Focus::ChannelCombo) {
            m_cbChannel->setFocus();
        }
    } else {
        FillList(outcome.records);
        if (outcome.succeeded) {
            const QString text =
                QString::asprintf(LoadString(35015).c_str(), static_cast<unsigned>(outcome.records.size()));
            ShowPromptBox(this, text, MessageIcon::Information);
        } else {
            ShowError(this, 35014);
        }
    }
    m_btnQuery->setEnabled(true);
}

void CDlgHistoryAlarm::FillList(const std::vector<AlarmRecord>& records)
{
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        QStringList texts;
        for (const std::string& text : AlarmRowTexts(i, records[i])) {
            texts << QString::fromStdString(text);
        }
        items << new QTreeWidgetItem(texts);
    }
    m_list->addTopLevelItems(items);
}

XlsListContent CDlgHistoryAlarm::ListContent() const
{
    XlsListContent content;
    const QTreeWidgetItem* header = m_list->headerItem();
    for (int column = 0; column < m_list->columnCount(); ++column) {
        content.headings.push_back(header->text(column).toStdString());
    }
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        std::vector<std::string> texts;
        for (int column = 0; column < m_list->columnCount(); ++column) {
            texts.push_back(item->text(column).toStdString());
        }
        content.items.push_back(std::move(texts));
    }
    return content;
}

void CDlgHistoryAlarm::OnExportXls()
{
    const QString path = ChooseSaveFile(this, 10420, "xls");
    if (path.isEmpty()) {
        return;
    }
    int written = 0;
    {
        WaitCursor wait;
        written = ExportListToXls(ListContent(), path.toStdString(), LoadString(35016), kExportWidths);
    }
    if (written) {
        ShowPromptBox(this, LoadQString(35017), MessageIcon::Information);
    } else {
        ShowError(this, 35018);
    }
}

void CDlgHistoryAlarm::closeEvent(QCloseEvent* event)
{
    SaveTimeRange();
    QDialog::closeEvent(event);
}

void CDlgHistoryAlarm::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the dialog as Escape does, without keeping the range.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
