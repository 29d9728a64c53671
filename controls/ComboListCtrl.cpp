/*
 * Implements a table widget with per-cell in-place editing. A plain left click on an editable cell
 * of the current row opens one shared CMTPlaceEdit over that cell. The editor's editEnded signal
 * comes back to OnEndLabelEdit, which writes a changed text into the cell and emits endEdit. Hit
 * testing goes through HitTestCell, which pairs the table's rowAt with HitTestColumn over the
 * current column widths and scroll offset. Before the editor opens, EnsureColumnVisible scrolls
 * the column into view and returns the rectangle the editor is placed on.
 */
#include "controls/ComboListCtrl.h"

#include "controls/ComboListCtrlGeometry.h"
#include "controls/ComboListCtrlPlaceEdit.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

CComboListCtrl::CComboListCtrl(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Per-pixel scrolling makes the scroll bar value a pixel offset, which EnsureColumnVisible
    // relies on when it adds a pixel distance to it.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    verticalHeader()->hide();
    // Scrolling by the user first takes the focus, which ends an open edit.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &CComboListCtrl::TakeFocusBeforeScroll);
    // actionTriggered is emitted only for user actions on the bar, so the programmatic scroll in
    // EnsureColumnVisible does not move the focus.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CComboListCtrl::TakeFocusBeforeScroll);
}

CComboListCtrl::~CComboListCtrl()
{
    // An edit still open when the list goes away is dropped, not reported.
    if (m_editor)
        m_editor->disconnect(this);
}

QString CComboListCtrl::ItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CComboListCtrl::SetItemText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

std::optional<CComboListCtrl::Cell> CComboListCtrl::HitTestCell(const QPoint& point) const
{
    const int row = rowAt(point.y());
    if (row < 0)
        return std::nullopt;
    std::vector<int> widths;
    for (int column = 0; column < columnCount(); ++column)
        widths.push_back(columnWidth(column));
    // Column positions are measured from the row's left edge, which lies horizontalOffset pixels
    // left of the viewport. With offset 30 and widths {100, 80}, x 70 is column 0 and x 71 is
    // column 1.
    const int column = HitTestColumn(-horizontalOffset(), widths, point.x());
    if (column < 0)
        return std::nullopt;
    return Cell{row, column};
}

void CComboListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const std::optional<Cell> cell = HitTestCell(event->position().toPoint());
    if (!cell)
        return; // outside every cell: the click changes nothing
    // The base handler runs first, so the click selects its row and makes it current before the
    // checks below look at the current row; Shift and Control clicks only change the selection.
    QTableWidget::mousePressEvent(event);
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    const QString text = ItemText(cell->row, cell->column);
    if (currentIndex().row() != cell->row || IsCellReadOnly(cell->row, cell->column))
        return;
    ShowInPlaceEdit(cell->row, cell->column, text);
}

void CComboListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mouseDoubleClickEvent(event);
        return;
    }
    if (const std::optional<Cell> cell = HitTestCell(event->position().toPoint()))
        emit cellDoubleClick(cell->row, cell->column);
}

void CComboListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuRequested(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    // Accepting keeps the event from going on to the parent; the list shows no menu of its own.
    event->accept();
}

void CComboListCtrl::ShowInPlaceEdit(int row, int column, const QString& text)
{
    // One editor is created on first use and kept; connecting only here keeps each edit reported
    // once.
    if (!m_editor) {
        m_editor = new CMTPlaceEdit(this, viewport());
        connect(m_editor, &CMTPlaceEdit::editEnded, this, &CComboListCtrl::OnEndLabelEdit);
    }
    // The rectangle is taken after the scroll, so the editor lands where the cell now is.
    const QRect cell = EnsureColumnVisible(row, column);
    m_editor->setFont(font());
    m_editor->Begin(row, column, text, cell);
}

QRect CComboListCtrl::EnsureColumnVisible(int row, int column)
{
    // Example: a column at x -40 scrolls 40 pixels left, bringing its edge to 0; one at x 300 and
    // 150 wide, in a 400-pixel viewport, scrolls 50 pixels right.
    const int dx = HorizontalScrollToShow(columnViewportPosition(column), columnWidth(column), viewport()->width());
    if (dx != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    return QRect(columnViewportPosition(column), rowViewportPosition(row), columnWidth(column), rowHeight(row));
}

void CComboListCtrl::OnEndLabelEdit(int row, int column, const QString& text, bool changed)
{
    // An edit that changed nothing leaves the cell as it stands now (the owner may have
    // rewritten it meanwhile) and is not reported.
    if (!changed)
        return;
    SetItemText(row, column, text);
    // m_controlId is 0 unless SetControlId was called.
    emit endEdit(m_controlId, row, column, text);
}

void CComboListCtrl::TakeFocusBeforeScroll()
{
    // The check avoids a focus change, and the events it sends, when the list already has the
    // focus.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}
