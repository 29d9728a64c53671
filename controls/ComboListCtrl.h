#pragma once
#include "controls/ComboListCtrlCells.h"

#include <QTableWidget>

#include <optional>

class CMTPlaceEdit;

// A report list whose cells the owner marks editable one by one. A left click on an editable cell
// of the focused row opens a text editor exactly over the cell; when the editor loses the focus a
// changed text goes into the cell and is reported. Double clicks on cells and context-menu
// requests are reported too. Reports are signals delivered synchronously (connect them
// directly); each keeps the meaning of the message the list sends its parent.
class CComboListCtrl : public QTableWidget {
    Q_OBJECT
public:
    struct Cell {
        int row = -1;
        int column = -1;
        bool operator==(const Cell&) const = default;
    };

    explicit CComboListCtrl(QWidget* parent = nullptr);
    ~CComboListCtrl() override;

    // The id the list reports itself with in endEdit.
    void SetControlId(int id) { m_controlId = id; }

    void SetCellEditable(int column, int row, bool editable) { m_cells.Set(row, column, editable); }
    bool IsCellReadOnly(int row, int column) const { return m_cells.IsReadOnly(row, column); }

    QString ItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);

    // The cell under a point of the viewport (the list's client area), if any.
    std::optional<Cell> HitTestCell(const QPoint& point) const;

    // The in-place editor: none until the first edit, then one kept for every later edit.
    CMTPlaceEdit* InPlaceEditor() const { return m_editor; }

signals:
    // WM_LIST_END_EDIT (WM_USER+1001): an edit ended with a changed `text`, which is already in
    // the cell. An edit cancelled (Escape) or left with the text it opened with reports nothing.
    void endEdit(int controlId, int row, int column, const QString& text);
    // WM_LIST_CELL_DBLCLK (WM_USER+1004): a double click hit a cell. A double click gets no other
    // handling, so the table's own double-click signals never fire.
    void cellDoubleClick(int row, int column);
    // WM_LIST_CONTEXT_MENU (WM_USER+1005): a context menu was asked for at a point of the screen;
    // fromKeyboard tells a request by the menu key or Shift+F10 from one by the mouse.
    void contextMenuRequested(const QPoint& screenPoint, bool fromKeyboard);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowInPlaceEdit(int row, int column, const QString& text);
    QRect EnsureColumnVisible(int row, int column);
    void OnEndLabelEdit(int row, int column, const QString& text, bool changed);
    void TakeFocusBeforeScroll();

    EditableCells m_cells;
    CMTPlaceEdit* m_editor = nullptr;
    int m_controlId = 0;
};
