#include "shell/Looks.h"

#include "ChartViewTestPages.h"

#include <gtest/gtest.h>

#include <set>

TEST(Looks, EveryMenuLookHasItsOwnColours)
{
    std::set<QRgb> windows;
    const int looks[] = {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219};
    for (int look : looks) {
        windows.insert(LookColorsFor(look, 215).window.rgb());
    }
    EXPECT_EQ(windows.size(), std::size(looks));
}

TEST(Looks, UnknownIdsFallBackToTheOffice2007StyleChosenLast)
{
    EXPECT_EQ(LookColorsFor(300, 216).window, LookColorsFor(216, 215).window);
    EXPECT_EQ(LookColorsFor(211, 218).window, LookColorsFor(218, 215).window);
    EXPECT_TRUE(IsOffice2007Look(217));
    EXPECT_FALSE(IsOffice2007Look(219));
}

TEST(Looks, DarkLookKeepsTextReadable)
{
    const QPalette dark = MakeLookPalette(LookColorsFor(216, 216));
    EXPECT_GT(dark.color(QPalette::Text).lightness(), dark.color(QPalette::Base).lightness());
    EXPECT_GT(dark.color(QPalette::WindowText).lightness(), dark.color(QPalette::Window).lightness());
}
