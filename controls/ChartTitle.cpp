/*
 * Keeps the title's lines and colour, refreshing the chart on every change, and lays the lines out
 * in one font: GetSize and Draw step through the lines with the same top margin of 4 and the same
 * gap of 2, so the block Draw fills matches the size reported.
 */
#include "controls/ChartTitle.h"

#include "controls/ChartCtrl.h"
#include "controls/ChartFont.h"
#include "controls/ChartPainting.h"
#include "framework/QtColor.h"

#include <algorithm>
#include <cmath>

void CChartTitle::AddString(const std::string& line)
{
    m_lines.push_back(line);
    m_chart->Refresh();
}

void CChartTitle::RemoveAll()
{
    m_lines.clear();
    m_chart->Refresh();
}

void CChartTitle::SetColor(COLORREF color)
{
    m_titleColor = color;
    m_chart->Refresh();
}

namespace {

QFont TitleFont()
{
    return ChartFont("Microsoft Sans Serif", 100);
}

}  // namespace

ChartTextSize CChartTitle::GetSize() const
{
    if (m_lines.empty()) {
        return {};
    }
    const QFont font = TitleFont();
    ChartTextSize block{0, 4};
    for (const std::string& line : m_lines) {
        const ChartTextSize size = MeasureChartText(font, line);
        block.width = std::max(block.width, size.width + 2);
        block.height += size.height + 2;
    }
    return block;
}

void CChartTitle::Draw(QPainter& painter, const Rect& band) const
{
    const QFont font = TitleFont();
    painter.save();
    painter.setFont(font);
    painter.setPen(ToQColor(m_titleColor));
    // middle is the left edge plus half the band's width, truncated, and each line starts half its
    // measured width before it. Example: for a band 0..201, middle is 100, so a 40-pixel line
    // starts at 80.
    const int middle = band.left + static_cast<int>(std::trunc(std::abs(band.left - band.right) * 0.5));
    int y = band.top + 4;
    for (const std::string& line : m_lines) {
        const ChartTextSize size = MeasureChartText(font, line);
        DrawChartText(painter, middle - size.width / 2, y, line);
        y += size.height + 2;
    }
    painter.restore();
}
