#include "shell/Looks.h"

#include "ChartViewTestPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

double RelativeLuminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Whatever look the user picks, the texts of windows, lists and buttons stay readable.
TEST(Looks, EveryLookKeepsTextReadable)
{
    constexpr double kReadable = 4.5;
    for (int look : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219}) {
        const QPalette palette = MakeLookPalette(LookColorsFor(look, 215));
        EXPECT_GE(Contrast(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), kReadable) << look;
        EXPECT_GE(Contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)), kReadable) << look;
        EXPECT_GE(Contrast(palette.color(QPalette::ButtonText), palette.color(QPalette::Button)), kReadable) << look;
    }
}

TEST(Looks, UnknownIdsFallBackToTheOffice2007StyleChosenLast)
{
    EXPECT_EQ(LookColorsFor(300, 216).window, LookColorsFor(216, 215).window);
    EXPECT_EQ(LookColorsFor(211, 218).window, LookColorsFor(218, 215).window);
    EXPECT_TRUE(IsOffice2007Look(217));
    EXPECT_FALSE(IsOffice2007Look(219));
}
