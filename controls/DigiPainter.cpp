/*
 * Paints a segment display with QPainter. It fills the background, lays out one cell per
 * character, and draws each segment as a filled polygon. The pen and brush come from one of two
 * pairs built once per paint, one for lit segments and one for unlit segments.
 */
#include "controls/DigiPainter.h"

#include "controls/DigiLayout.h"
#include "controls/DigiStyle.h"
#include "framework/QtColor.h"

#include <QPainter>
#include <QPolygon>

namespace {

struct SegmentTools {
    QPen pen;
    QBrush brush;
};

SegmentTools ToolsFor(COLORREF fill, const DigiColors& colors, uint32_t style)
{
    // With DIGI_SOFT_OUTLINE, the one-pixel outline is blended toward the background; otherwise it
    // matches the fill.
    const COLORREF outline = (style & DIGI_SOFT_OUTLINE) ? SoftOutlineColor(fill, colors.background) : fill;
    return {QPen(ToQColor(outline), 1), QBrush(ToQColor(fill))};
}

void DrawChar(QPainter& painter, const CDigiChar& c, const DigiCell& cell, const SegmentTools& on,
              const SegmentTools& off)
{
    for (int i = 0; i < static_cast<int>(c.Segments().size()); ++i) {
        const bool lit = c.IsLit(i);
        // Skipped segments leave the background painted before them.
        if (!lit && c.HidesUnlit())
            continue;
        const SegmentTools& tools = lit ? on : off;
        painter.setPen(tools.pen);
        painter.setBrush(tools.brush);
        QPolygon polygon;
        for (const DigiPoint& p : MapSegmentToCell(c.Segments()[i], cell, c.Width()))
            polygon << QPoint(p.x, p.y);
        painter.drawPolygon(polygon);
    }
}

} // namespace

void PaintDigiChars(QPainter& painter, const QSize& client, const std::vector<CDigiChar>& chars,
                    const DigiColors& colors, uint32_t style)
{
    painter.fillRect(QRect(QPoint(0, 0), client), ToQColor(colors.background));
    const std::vector<DigiCell> cells = LayoutDigiCells(chars, client.width(), client.height(), style);
    const SegmentTools on = ToolsFor(colors.on, colors, style);
    const SegmentTools off = ToolsFor(colors.off, colors, style);
    // LayoutDigiCells gives one cell per character, or none when the total width is zero, so
    // cells[i] always pairs with chars[i].
    for (size_t i = 0; i < cells.size(); ++i)
        DrawChar(painter, chars[i], cells[i], on, off);
}
