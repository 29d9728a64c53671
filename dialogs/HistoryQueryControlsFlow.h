#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

class QWidget;

// Controls that stay together when a dialog's controls wrap onto more rows: each widget with its
// rectangle relative to the block, and the room the block keeps before it when it follows another
// in a row.
class ControlBlock {
public:
    // Widgets at rectangles of the dialog; `start` is where the block begins when it follows
    // another (its left edge less the room it keeps), its top is the row's.
    ControlBlock(QPoint start, std::vector<std::pair<QWidget*, QRect>> placed);
    // Widgets at their places in a dialog template, in a block that begins at (startX, rowY)
    // dialog units: where the block before it ends.
    static ControlBlock InTemplate(int startX, int rowY, const std::vector<QWidget*>& widgets);

    QSize Size() const { return m_size; }
    int Lead() const { return m_lead; }
    void MoveTo(QPoint topLeft) const;

private:
    std::vector<std::pair<QWidget*, QRect>> m_widgets;  // relative to the block's top-left corner
    QSize m_size;
    int m_lead = 0;
};

// Where blocks of the given sizes go when laid left to right in rows `width` wide, each after
// its lead room when it follows another in a row, rows `rowGap` apart; a block wider than the
// row starts a row of its own. Places are relative to the top-left corner of the first row.
struct ControlFlow {
    std::vector<QPoint> places;
    QSize size;  // the room all rows take
};
ControlFlow FlowBlocks(const std::vector<std::pair<QSize, int>>& sizesAndLeads, int width, int rowGap);

// Lays the blocks out in rows from `origin` within `width`; returns the room they take.
QRect FlowControlBlocks(const std::vector<ControlBlock>& blocks, QPoint origin, int width, int rowGap);
// The width the first `count` blocks take in one row.
int RowWidth(const std::vector<ControlBlock>& blocks, size_t count);
// The room the blocks take in rows `width` wide.
QSize FlowSize(const std::vector<ControlBlock>& blocks, int width, int rowGap);
