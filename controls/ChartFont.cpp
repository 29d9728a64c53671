/*
 * Turns a face and a size in tenths of a point into the chart's font, sized in pixels.
 */
#include "controls/ChartFont.h"

#include <QStringList>

#include <cmath>

QFont ChartFont(const std::string& face, int tenthsOfPoint)
{
    QFont font;
    font.setFamilies({QString::fromStdString(face), QStringLiteral("WenQuanYi Micro Hei")});
    // 720 tenths make an inch of 96 pixels, so 80 tenths give 10.67, rounded to 11; a size that
    // rounds below 1 still gets 1 pixel.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(tenthsOfPoint * 96.0 / 720.0))));
    font.setWeight(QFont::Normal);
    return font;
}
