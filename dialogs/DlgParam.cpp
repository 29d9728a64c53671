/*
 * Fills a table with one row per used entry of the channel's word table, storing the entry's index
 * in the row's first cell so that RowParam maps a row back to its ParamItem. A delegate colours
 * each cell from its address, column and text. The list's endEdit signal reaches OnParamEdited,
 * which checks the device's online state, the value's validity and, for engineering parameters,
 * the user's confirmation. Only then does it store the value in the ParamItem and queue a register
 * write. When the serial pool reports that write failed, OnCommandDone undoes it and refreshes the
 * rows. The context menu queues a read of the channel's registers.
 */
#include "dialogs/DlgParam.h"

#include "comm/SerialCommand.h"
#include "comm/SerialCommandPool.h"
#include "controls/ComboListCtrl.h"
#include "controls/ComboListCtrlPlaceEdit.h"
#include "dialogs/ParamListRows.h"
#include "framework/ColorContrast.h"
#include "framework/MessageBox.h"
#include "framework/QtColor.h"
#include "framework/StringTable.h"

#include <QHeaderView>
#include <QMenu>
#include <QStyledItemDelegate>

namespace {

// Row data: the parameter's index in the channel's word table.
constexpr int kParamIndexRole = Qt::UserRole + 1;

// The selection of the list: a tint of the look's highlight on which every text colour of the
// list stays readable.
QColor ParamSelectionColor(const QColor& highlight)
{
    // Every text colour the list can use goes to ReadableTint, so the selection tint keeps each of
    // them readable.
    std::vector<QColor> texts;
    for (COLORREF text : kParamTextColors)
        texts.push_back(ToQColor(text));
    return ReadableTint(highlight, texts);
}

// Draws each cell's text in the colour the parameter list gives it, on white, and on a
// selected row on a light tint of the highlight.
class ParamCellDelegate : public QStyledItemDelegate {
public:
    // Keeps a pointer to the dialog's string and reads it on each paint, so the string must stay
    // at that address.
    ParamCellDelegate(const std::string* alarmText, QObject* parent)
        : QStyledItemDelegate(parent), m_alarmText(alarmText)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Column 1 of the same row holds the address that, with column, text and the alarm string,
        // decides the colour.
        const std::string address = index.siblingAtColumn(1).data().toString().toStdString();
        const COLORREF color =
            ParamCellTextColor(address, index.column(), index.data().toString().toStdString(), *m_alarmText);
        option->palette.setColor(QPalette::Text, ToQColor(color));
        // HighlightedText equals Text, so a selected row keeps each cell's own colour on the tint.
        option->palette.setColor(QPalette::HighlightedText, ToQColor(color));
        option->palette.setColor(QPalette::Highlight, ParamSelectionColor(option->palette.color(QPalette::Highlight)));
        option->backgroundBrush = Qt::white;
    }

private:
    const std::string* m_alarmText;
};

QString ToQString(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

CDlgParam::CDlgParam(QWidget* parent)
    : QWidget(parent), m_pList(new CComboListCtrl(this)), m_pMenu(new QMenu(this)), m_strAlarm(LoadString(187))
{
    m_pList->SetControlId(kListId);
    m_pList->setColumnCount(kParamListColumnCount);
    QString heading;
    // A column whose heading text is empty reuses the previous column's heading, because heading
    // carries over between iterations.
    for (int column = 0; column < kParamListColumnCount; ++column) {
        const ParamListColumn& spec = g_ParamListColumns[column];
        const QString text = LoadQString(spec.headingId);
        if (!text.isEmpty())
            heading = text;
        auto* item = new QTableWidgetItem(heading);
        item->setTextAlignment(spec.centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        m_pList->setHorizontalHeaderItem(column, item);
        m_pList->setColumnWidth(column, spec.width);
    }
    m_pList->horizontalHeader()->setSectionsClickable(false);
    m_pList->setShowGrid(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_pList->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_pList->setItemDelegate(new ParamCellDelegate(&m_strAlarm, m_pList));
    // The list fills the dialog; resizeEvent keeps it so.
    m_pList->setGeometry(rect());

    QAction* read = m_pMenu->addAction(QStringLiteral("读取(&R)"));
    m_pMenu->addSeparator();
    m_pMenu->addAction(QStringLiteral("导出(&I)"))->setEnabled(false);
    m_pMenu->addSeparator();
    m_pMenu->addAction(QStringLiteral("导入(&P)"))->setEnabled(false);
    connect(read, &QAction::triggered, this, &CDlgParam::OnReadChannelParams);

    connect(m_pList, &CComboListCtrl::endEdit, this, &CDlgParam::OnParamEdited);
    // The bool the signal passes is ignored.
    connect(m_pList, &CComboListCtrl::contextMenuRequested, this,
            [this](const QPoint& point, bool) { OnListContextMenu(point); });
}

CDlgParam::~CDlgParam() = default;

void CDlgParam::ClearRows()
{
    m_pList->setRowCount(0);
}

void CDlgParam::FillParamList()
{
    ClearRows();
    CDeviceChannel* channel = m_channel.get();
    if (!m_pDevice || !channel)
        return;
    // Numbers only the used entries, so the shown numbers stay consecutive: used indices 0, 3 and
    // 4 show as 1, 2 and 3, while indices 0, 3 and 4 are stored.
    unsigned n = 0;
    for (int index = 0; index < kParamTableSize; ++index) {
        const ParamItem& item = channel->m_wordItems[index];
        if (!item.used)
            continue;
        ++n;
        const int row = m_pList->rowCount();
        m_pList->insertRow(row);
        const auto texts = ParamRowTexts(n, item);
        for (int column = 0; column < kParamListColumnCount; ++column) {
            auto* cell = new QTableWidgetItem(ToQString(texts[column]));
            cell->setTextAlignment(g_ParamListColumns[column].centred ? Qt::AlignCenter
                                                                      : (Qt::AlignLeft | Qt::AlignVCenter));
            m_pList->setItem(row, column, cell);
            // Only the value column can be edited, and only when IsParamEditable allows it for
            // this parameter.
            m_pList->SetCellEditable(column, row, column == kParamValueColumn && IsParamEditable(item));
        }
        m_pList->item(row, 0)->setData(kParamIndexRole, index);
    }
}

ParamItem* CDlgParam::RowParam(int row) const
{
    CDeviceChannel* channel = m_channel.get();
    const QTableWidgetItem* first = m_pList->item(row, 0);
    if (!channel || !first)
        return nullptr;
    const QVariant index = first->data(kParamIndexRole);
    // A row without a stored index maps to no parameter.
    return index.isValid() ? channel->WordItem(index.toInt()) : nullptr;
}

void CDlgParam::RefreshParamValues()
{
    // An empty list, for example after ClearRows, is filled instead of refreshed.
    if (m_pList->rowCount() == 0) {
        FillParamList();
        return;
    }
    for (int row = 0; row < m_pList->rowCount(); ++row) {
        if (const ParamItem* item = RowParam(row)) {
            // Whether a value can be edited is checked again, since it may change with what was
            // read.
            m_pList->SetCellEditable(kParamValueColumn, row, IsParamEditable(*item));
        }
    }
    ShowReadValues();
    m_pList->viewport()->update();
}

void CDlgParam::ShowReadValues()
{
    for (int row = 0; row < m_pList->rowCount(); ++row) {
        const ParamItem* item = RowParam(row);
        // Only cells whose text differs from the held value are rewritten.
        if (item && m_pList->ItemText(row, kParamValueColumn) != ToQString(ParamValueText(*item))) {
            ShowHeldValue(row, *item);
        }
    }
}

void CDlgParam::ShowHeldValue(int row, const ParamItem& item)
{
    m_pList->SetItemText(row, kParamValueColumn, ToQString(ParamValueText(item)));
}

int CDlgParam::OnParamEdited(int controlId, int row, int column, const QString& text)
{
    // Other lists and columns are not this method's concern and are answered with 1.
    if (controlId != kListId || column != kParamValueColumn)
        return 1;
    ParamItem* item = RowParam(row);
    if (!item)
        return 1;
    const ParamEdit edit = DecideParamEdit(text.toStdString(), *item);
    // A decision of None writes nothing; the cell gets the held value's text back.
    if (edit.action == ParamEditAction::None) {
        ShowHeldValue(row, *item);
        return 1;
    }
    // The online check comes before validity, so an offline device refuses every value that needs
    // a write.
    if (!m_pDevice || !m_pDevice->m_bOnline) {
        ShowAppMessageBox(QStringLiteral("当前设备未联机！"), MessageIcon::Warning);
        ShowHeldValue(row, *item);  // nothing was written
        return 0;
    }
    if (edit.action == ParamEditAction::Invalid) {
        // Never write a value the parameter does not allow: refuse it and show the stored one.
        const auto [low, high] = ParamEditLimits(*item);
        // The prompt shows the limits ParamEditLimits gives for this parameter.
        ShowPromptBox(this, QStringLiteral("参数值无效，请输入 %1 ~ %2 之间的整数！").arg(low).arg(high),
                      MessageIcon::Error);
        ShowHeldValue(row, *item);
        return 0;
    }
    if (edit.action == ParamEditAction::Confirm && !ConfirmEngineeringWrite(*item, edit.value)) {
        ShowHeldValue(row, *item);
        return 0;
    }
    // The previous value is kept in lastValue before the new one is stored and the write is
    // queued.
    item->lastValue = item->value;
    item->value = edit.value;
    // Only the station's low byte is sent; the cast keeps the bit pattern, so -1 is written as
    // 0xFFFF.
    GetSerialCommandPool().QueueWriteReg(m_pDevice, m_channel.get(), m_pDevice->m_nStation & 0xFF, item->addr,
                                         static_cast<uint16_t>(edit.value));
    return 1;
}

bool CDlgParam::ConfirmEngineeringWrite(const ParamItem& item, int16_t value)
{
    const QString text = QStringLiteral("“%1”是工程参数，改错会改变仪表的测量，或使仪表脱离总线。\n确定将它改为 %2 吗？")
                             .arg(ToQString(item.nameCh))
                             .arg(value);
    return ShowPromptBox(this, text, MessageIcon::Question, MessageButtons::YesNoDefaultNo) == IDYES;
}

void CDlgParam::OnCommandDone(const CSerialCommandBase& command, COMM_RESULT result)
{
    // Reacts only to a failed WriteReg that names a channel; reads and successful writes change
    // nothing here.
    if (command.Kind() != SerialCommandKind::WriteReg || result == COMM_OK || command.m_pChannel == nullptr)
        return;
    UndoFailedParamWrite(*command.m_pChannel, command.m_nAddress, command.m_wValue);
    RefreshParamValues();
}

void CDlgParam::OnListContextMenu(const QPoint& screenPoint)
{
    m_pMenu->popup(screenPoint);
}

void CDlgParam::EndEdit()
{
    if (CMTPlaceEdit* editor = m_pList->InPlaceEditor())
        editor->End();
}

void CDlgParam::OnReadChannelParams()
{
    // Ends an open edit before the read is queued, so no edit is left over.
    EndEdit();
    if (m_pDevice && m_channel)
        GetSerialCommandPool().QueueReadSingleChannelRegs(m_pDevice, m_channel.get());
}

void CDlgParam::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pList->setGeometry(rect());
}
