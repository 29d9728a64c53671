/*
 * Builds the alarm-log dialog's controls, flows them into rows above a list, and turns the device,
 * date and alarm-type choices into an AlarmQueryRequest that runs as a job through m_queryLink.
 * OnQueryFinished then fills the list from the outcome on the UI thread. CreateControls fills
 * m_controlBlocks once, and both LayoutControls and MinimumLayoutSize read it, so the constructor
 * must create the controls before it sizes or lays them out. Check box 0 covers every alarm type
 * and each other box covers one type; OnAllAlarmTypes and OnAlarmType keep the two kinds
 * consistent.
 */
#include "dialogs/DlgHistoryAlarm.h"

#include "dialogs/HistoryQueryControls.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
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

#include <algorithm>

namespace {

// The dialog's starting size in dialog units; the constructor converts it to pixels through
// DialogUnitRect before calling resize.
constexpr int kDialogWidthUnits = 800;
constexpr int kDialogHeightUnits = 388;
// Where the rows of groups and buttons begin, rows apart, the room between the last row and the
// list and the dialog's margin, in dialog units; the list is never shorter than kMinListHeight.
constexpr QPoint kFirstRow{7, 11};
constexpr int kRowGap = 6;
constexpr int kListGap = 9;
constexpr int kMargin = 7;
constexpr int kMinListHeight = 100;

// headingId is a string-table id that InitControls loads with LoadQString; width goes straight to
// setColumnWidth, so it is in pixels, not dialog units.
struct ListColumn {
    unsigned headingId;
    int width;
};
// One entry per list column, in column order; InitControls takes both the headings and the column
// count from here, so adding an entry adds a column.
constexpr ListColumn kListColumns[] = {{35100, 100}, {35101, 150}, {35102, 100}, {35103, 100},
                                       {35104, 100}, {35105, 150}, {35106, 100}};

// Workbook widths of the seven columns (1/256 of a character); 类型 and PV are ours to choose.
constexpr int32_t kExportWidths[] = {1500, 5200, 1500, 4500, 1500, 4500, 2500};

// Box captions in box order, index 0 being the box that covers every type; CreateControls indexes
// this by box, so it needs at least as many entries as m_chkAlarmType has boxes.
const char* const kAlarmTypeBoxTitles[] = {"全部报警",   "上限报警",     "下限报警", "正偏差报警",
                                           "负偏差报警", "输入超量报警", "AL1报警",  "AL2报警"};

}  // namespace

CDlgHistoryAlarm::CDlgHistoryAlarm(QWidget* parent)
    : CHistoryQueryDialog(parent, "Alarm", {.failedId = 35002, .emptyId = 35013, .loadedIndex = 0}),
      m_queryLink(std::make_shared<QueryLink>(this, &CDlgHistoryAlarm::OnQueryFinished))
{
    setWindowTitle("历史报警");
    resize(DialogUnitRect(0, 0, kDialogWidthUnits, kDialogHeightUnits).size());
    CreateControls();
    // MinimumLayoutSize reads m_controlBlocks, which CreateControls fills, so these two calls
    // cannot be swapped.
    setMinimumSize(MinimumLayoutSize());
    LayoutControls();
    InitControls();
    InitQueryControls(&ListAlarmDevices);
}

CDlgHistoryAlarm::~CDlgHistoryAlarm()
{
    // The running query job shares m_queryLink, which was built with a pointer back to this
    // dialog; Cut runs before any member is destroyed so that the link stops leading here.
    m_queryLink->Cut();
}

void CDlgHistoryAlarm::CreateControls()
{
    auto* options = new QGroupBox("选项", this);
    options->setGeometry(DialogUnitRect(7, 11, 391, 49));
    auto* alarmTypes = new QGroupBox("报警类型", this);
    alarmTypes->setGeometry(DialogUnitRect(403, 11, 298, 49));
    auto* deviceLabel = new QLabel("选择设备号:", this);
    deviceLabel->setGeometry(DialogUnitRect(10, 23, 44, 10));
    auto* channelLabel = new QLabel("选择通道号:", this);
    channelLabel->setGeometry(DialogUnitRect(10, 42, 44, 10));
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
    // Four boxes to a row, 72 units apart, with rows 19 units apart; box 5 lands at x = 410 + 1·72
    // = 482, y = 23 + 1·19 = 42.
    for (int i = 0; i < static_cast<int>(m_chkAlarmType.size()); ++i) {
        m_chkAlarmType[i] = new QCheckBox(kAlarmTypeBoxTitles[i], this);
        m_chkAlarmType[i]->setGeometry(DialogUnitRect(410 + (i % 4) * 72, 23 + (i / 4) * 19, 70, 10));
    }
    m_btnQuery = new QPushButton("查询", this);
    m_btnQuery->setGeometry(DialogUnitRect(705, 15, 80, 20));
    m_btnExport = new QPushButton("导出Excel", this);
    m_btnExport->setGeometry(DialogUnitRect(705, 39, 80, 20));
    // With autoDefault off, neither button becomes the default when it gets focus, so Enter in a
    // combo or date picker starts neither a query nor an export.
    for (QPushButton* button : {m_btnQuery, m_btnExport}) {
        button->setAutoDefault(false);
    }
    // Every widget has its template geometry by now; each block is built from its widgets, its
    // template x and the shared first-row y, and FlowControlBlocks later moves the block as a
    // whole.
    const auto block = [](int startX, const std::vector<QWidget*>& widgets) {
        return ControlBlock::InTemplate(startX, kFirstRow.y(), widgets);
    };
    // The group box goes first, followed by its check boxes, so the frame and the boxes inside it
    // stay together when the rows wrap.
    std::vector<QWidget*> alarmTypeWidgets{alarmTypes};
    alarmTypeWidgets.insert(alarmTypeWidgets.end(), m_chkAlarmType.begin(), m_chkAlarmType.end());
    m_controlBlocks = {
        block(kFirstRow.x(), {options, deviceLabel, channelLabel, m_cbDevice, m_cbChannel, m_rbAllDates, m_rbRange,
                              m_stStart, m_stEnd, m_dtStart, m_dtEnd}),
        block(398, alarmTypeWidgets),
        block(701, {m_btnQuery, m_btnExport}),
    };
    m_list = new QTreeWidget(this);
    // A placeholder; LayoutControls replaces this geometry from the flowed rows on every resize.
    m_list->setGeometry(DialogUnitRect(7, 69, 786, 312));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(m_btnQuery, &QPushButton::clicked, this, &CDlgHistoryAlarm::OnQuery);
    connect(m_btnExport, &QPushButton::clicked, this, &CDlgHistoryAlarm::OnExportXls);
    // clicked fires on user clicks, not on setChecked, so the boxes that OnAllAlarmTypes checks do
    // not call OnAlarmType back.
    connect(m_chkAlarmType[0], &QCheckBox::clicked, this, &CDlgHistoryAlarm::OnAllAlarmTypes);
    for (int i = 1; i < static_cast<int>(m_chkAlarmType.size()); ++i) {
        connect(m_chkAlarmType[i], &QCheckBox::clicked, this, &CDlgHistoryAlarm::OnAlarmType);
    }
}

void CDlgHistoryAlarm::LayoutControls()
{
    // The first row's corner in pixels; the zero-sized rect serves only for the unit conversion.
    const QPoint firstRow = DialogUnitRect(kFirstRow.x(), kFirstRow.y(), 0, 0).topLeft();
    const int margin = DialogUnitsAcross(kMargin);
    // Wraps the three blocks into as many rows as fit between the side margins and returns the
    // rectangle they cover.
    const QRect rows = FlowControlBlocks(m_controlBlocks, firstRow, width() - 2 * margin, DialogUnitsDown(kRowGap));
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1 before the gap.
    const int listTop = rows.bottom() + 1 + DialogUnitsDown(kListGap);
    // The list takes the full width inside the margins and everything down to the bottom margin.
    m_list->setGeometry(margin, listTop, width() - 2 * margin, height() - DialogUnitsDown(kMargin) - listTop);
}

QSize CDlgHistoryAlarm::MinimumLayoutSize() const
{
    // The widest block alone on a row.
    int rowsWidth = 0;
    for (const ControlBlock& block : m_controlBlocks) {
        rowsWidth = std::max(rowsWidth, block.Size().width());
    }
    // Flowing at the widest block's width gives the tallest stack of rows that the minimum width
    // allows.
    const int rowsHeight = FlowSize(m_controlBlocks, rowsWidth, DialogUnitsDown(kRowGap)).height();
    // Across, both side margins are added. Down, the sum is the first row's offset, the gap, the
    // minimum list height, the bottom margin and the rows themselves.
    return {rowsWidth + 2 * DialogUnitsAcross(kMargin),
            DialogUnitsDown(kFirstRow.y() + kListGap + kMinListHeight + kMargin) + rowsHeight};
}

void CDlgHistoryAlarm::resizeEvent(QResizeEvent* event)
{
    // The base handles the event first; the layout then uses the new width() and height().
    CHistoryQueryDialog::resizeEvent(event);
    LayoutControls();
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
    // Puts boxes 1 and up into the state that box 0 starts in: all checked and disabled if it is
    // checked, otherwise left as they are and enabled.
    OnAllAlarmTypes();
}

void CDlgHistoryAlarm::OnAllAlarmTypes()
{
    // Checking box 0 checks and locks every single-type box; unchecking it only unlocks them and
    // keeps whatever checks they have.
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
    // Any single-type box left unchecked clears box 0; checking the last one back does not set box
    // 0 again, since this method only clears it.
    for (int i = 1; i < static_cast<int>(m_chkAlarmType.size()); ++i) {
        if (!m_chkAlarmType[i]->isChecked()) {
            m_chkAlarmType[0]->setChecked(false);
            return;
        }
    }
}

AlarmQueryRequest CDlgHistoryAlarm::ReadQueryRequest() const
{
    // ReadSharedRequest fills the device, channel and date part of the request from the shared
    // controls.
    auto request = ReadSharedRequest<AlarmQueryRequest>();
    request.allTypes = m_chkAlarmType[0]->isChecked();
    // typeChecked is offset by one from the boxes: typeChecked[0] comes from box 1.
    for (int i = 0; i < kAlarmTypeBoxCount; ++i) {
        request.typeChecked[i] = m_chkAlarmType[i + 1]->isChecked();
    }
    return request;
}

void CDlgHistoryAlarm::OnQuery()
{
    const AlarmQueryRequest request = ReadQueryRequest();
    // The request is copied into the job by value, so the worker never touches the controls; the
    // outcome comes back through m_queryLink to OnQueryFinished.
    StartQuery<CDlgHistoryAlarm, AlarmQueryOutcome>(m_queryLink,
                                                    [request](const CHistoryJob&) { return RunAlarmQuery(request); });
}

void CDlgHistoryAlarm::OnQueryFinished(AlarmQueryOutcome& outcome)
{
    // The device list that was read again with the query is shown whether or not the query was
    // refused.
    ShowDevicesReadAgain(outcome.devices);
    // A refusal shows its message, focuses the control it names and leaves the list as it was.
    if (outcome.refusalId != 0) {
        ShowError(outcome.refusalId);
        if (outcome.focus == AlarmQueryOutcome::Focus::DeviceCombo) {
            m_cbDevice->setFocus();
        } else if (outcome.focus == AlarmQueryOutcome::Focus::ChannelCombo) {
            m_cbChannel->setFocus();
        }
    } else {
        // The rows are listed even when reading failed, so whatever records came back stay visible
        // beside the failure message.
        FillList(outcome.records);
        // Never below the number of listed rows: a total of 5000 with 2000 records gives 5000,
        // while a total of 0 with 30 records gives 30.
        m_listedTotal = std::max<uint64_t>(outcome.total, outcome.records.size());
        if (outcome.succeeded) {
            const std::string text = AlarmQueryDoneText(outcome.records.size(), outcome.total);
            ShowPromptBox(this, QString::fromStdString(text), MessageIcon::Information);
        } else {
            ShowReadFailure(35014);
        }
    }
    // Re-enabled on every path, the refusal path included.
    m_btnQuery->setEnabled(true);
}

void CDlgHistoryAlarm::FillList(const std::vector<AlarmRecord>& records)
{
    // The old rows are cleared first; the new items are built in a local list and added in one
    // call.
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        QStringList texts;
        // AlarmRowTexts receives the row index along with the record, and each string it returns
        // becomes one column's text.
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
    // Only the first kXlsListMaxItems rows go to the sheet, while the headings always cover every
    // column.
    const int items = std::min(m_list->topLevelItemCount(), static_cast<int>(kXlsListMaxItems));
    for (int row = 0; row < items; ++row) {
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
    // An empty path means the file dialog closed without a choice, so nothing is written or shown.
    if (path.isEmpty()) {
        return;
    }
    int written = 0;
    XlsListContent content;
    {
        // The wait cursor covers only reading the list and writing the file, and it is gone before
        // the result box appears.
        WaitCursor wait;
        content = ListContent();
        written = ExportListToXls(content, path.toStdString(), LoadString(35016), kExportWidths);
    }
    // A nonzero return from ExportListToXls counts as success. The rows written are compared with
    // the larger of the query's matched total and the rows now in the list.
    ShowExportResult(written != 0, content.items.size(),
                     std::max(static_cast<size_t>(m_listedTotal), static_cast<size_t>(m_list->topLevelItemCount())));
}
