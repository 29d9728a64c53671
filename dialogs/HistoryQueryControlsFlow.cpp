/*
 * Groups widgets into blocks that move as one and lays blocks left to right in rows that wrap at a
 * width. A block records each widget's rectangle relative to its own corner, its size, and its
 * lead, the room kept before it when it follows another block. FlowBlocks computes places from
 * sizes and leads alone. FlowControlBlocks and FlowSize feed it the blocks, and FlowControlBlocks
 * moves each block to its place.
 */
#include "dialogs/HistoryQueryControlsFlow.h"

#include "dialogs/HistoryQueryControls.h"

#include <QWidget>

#include <algorithm>

ControlBlock::ControlBlock(QPoint start, std::vector<std::pair<QWidget*, QRect>> placed)
    : m_widgets(std::move(placed))
{
    // A default QRect is null, and uniting with it yields the other rectangle, so bounds is
    // exactly the union of the widgets' rectangles.
    QRect bounds;
    for (const auto& [widget, rect] : m_widgets) {
        bounds = bounds.united(rect);
    }
    for (auto& [widget, rect] : m_widgets) {
        rect.translate(-bounds.left(), -start.y());
    }
    // Height is counted from the row top, not from the highest widget. For example, start (100,20)
    // with rectangles (110,22,30,10) and (145,20,40,14) gives bounds left 110, right 184 and
    // bottom 33. That yields size 75 by 14 (33+1-20) and lead 10.
    m_size = QSize(bounds.width(), bounds.bottom() + 1 - start.y());
    m_lead = bounds.left() - start.x();
}

ControlBlock ControlBlock::InTemplate(int startX, int rowY, const std::vector<QWidget*>& widgets)
{
    std::vector<std::pair<QWidget*, QRect>> placed;
    for (QWidget* widget : widgets) {
        placed.emplace_back(widget, widget->geometry());
    }
    return ControlBlock(DialogUnitRect(startX, rowY, 0, 0).topLeft(), std::move(placed));
}

void ControlBlock::MoveTo(QPoint topLeft) const
{
    for (const auto& [widget, rect] : m_widgets) {
        widget->setGeometry(rect.translated(topLeft));
    }
}

ControlFlow FlowBlocks(const std::vector<std::pair<QSize, int>>& sizesAndLeads, int width, int rowGap)
{
    ControlFlow flow;
    int x = 0;
    int rowTop = 0;
    int rowHeight = 0;
    for (const auto& [size, lead] : sizesAndLeads) {
        const bool first = flow.places.empty();
        // The first block never wraps and takes no lead. A wrapped block starts its row at x 0
        // without its lead. With width 100, blocks 60 wide and then 40 wide with lead 10 give
        // 60+10+40 = 110, so the second block starts a new row.
        if (!first && x + lead + size.width() > width) {
            rowTop += rowHeight + rowGap;
            x = 0;
            rowHeight = 0;
        } else if (!first) {
            x += lead;
        }
        flow.places.emplace_back(x, rowTop);
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
        flow.size = flow.size.expandedTo(QSize(x, rowTop + rowHeight));
    }
    return flow;
}

namespace {

std::vector<std::pair<QSize, int>> SizesAndLeads(const std::vector<ControlBlock>& blocks)
{
    std::vector<std::pair<QSize, int>> sizes;
    for (const ControlBlock& block : blocks) {
        sizes.emplace_back(block.Size(), block.Lead());
    }
    return sizes;
}

}  // namespace

QRect FlowControlBlocks(const std::vector<ControlBlock>& blocks, QPoint origin, int width, int rowGap)
{
    const ControlFlow flow = FlowBlocks(SizesAndLeads(blocks), width, rowGap);
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Places come back in the order of the blocks, so place i belongs to block i.
        blocks[i].MoveTo(origin + flow.places[i]);
    }
    return QRect(origin, flow.size);
}

int RowWidth(const std::vector<ControlBlock>& blocks, size_t count)
{
    int width = 0;
    for (size_t i = 0; i < count && i < blocks.size(); ++i) {
        // The first block's lead is left out, as in FlowBlocks, so the sum is the width the blocks
        // take when none of them wraps.
        width += (i > 0 ? blocks[i].Lead() : 0) + blocks[i].Size().width();
    }
    return width;
}

QSize FlowSize(const std::vector<ControlBlock>& blocks, int width, int rowGap)
{
    return FlowBlocks(SizesAndLeads(blocks), width, rowGap).size;
}
