#pragma once
#include "controls/ChartPainting.h"
#include "platform/ColorRef.h"
#include "platform/Rect.h"

#include <string>
#include <vector>

class CChartCtrl;

// The block of text lines centred at the top of a chart (10 pt).
class CChartTitle {
public:
    explicit CChartTitle(CChartCtrl* chart) : m_chart(chart) {}

    void AddString(const std::string& line);
    void RemoveAll();
    void SetColor(COLORREF color);
    const std::vector<std::string>& Lines() const { return m_lines; }

    // Width and height of the block: 0 x 0 without lines; otherwise 4 plus (line
    // height + 2) per line high, and the widest line + 2 wide.
    ChartTextSize GetSize() const;
    // Draws the lines centred on the band's left and right edges, from its top down.
    void Draw(QPainter& painter, const Rect& band) const;

private:
    CChartCtrl* m_chart;
    std::vector<std::string> m_lines;
    COLORREF m_titleColor = 0x000000;
};
