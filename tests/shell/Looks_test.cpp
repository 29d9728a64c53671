#include "shell/Looks.h"

#include "ChartViewTestPages.h"
#include "controls/ComboListCtrl.h"
#include "dialogs/DlgParam.h"
#include "dialogs/ParamListRows.h"
#include "framework/ColorContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A parameter list of two rows, a blue value (address 30) and a dark green one (address 20),
// under one look, with `selected` selected, painted.
QImage PaintParamList(CDlgParam& list, const QPalette& look, int selected)
{
    list.setPalette(look);
    list.resize(900, 200);
    list.show();
    list.List()->selectRow(selected);
    return list.List()->viewport()->grab().toImage();
}

// The contrast of a cell's text with its background: the pixel farthest from the colour
// at the cell's corner.
double CellTextContrast(const QImage& picture, const QRect& cell)
{
    const QRect inside = cell.adjusted(3, 3, -3, -3);  // without the grid lines
    const QColor background = picture.pixelColor(inside.topLeft());
    double best = 1.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, ContrastRatio(picture.pixelColor(x, y), background));
    }
    return best;
}

}  // namespace

// Whatever look the user picks, the texts of windows, lists and buttons stay readable.
TEST(Looks, EveryLookKeepsTextReadable)
{
    for (int look : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219}) {
        const QPalette palette = MakeLookPalette(LookColorsFor(look, 215));
        EXPECT_GE(ContrastRatio(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), kReadableContrast) << look;
        EXPECT_GE(ContrastRatio(palette.color(QPalette::Text), palette.color(QPalette::Base)), kReadableContrast) << look;
        EXPECT_GE(ContrastRatio(palette.color(QPalette::ButtonText), palette.color(QPalette::Button)), kReadableContrast) << look;
    }
}

TEST(Looks, UnknownIdsFallBackToTheOffice2007StyleChosenLast)
{
    EXPECT_EQ(LookColorsFor(300, 216).window, LookColorsFor(216, 215).window);
    EXPECT_EQ(LookColorsFor(211, 218).window, LookColorsFor(218, 215).window);
    EXPECT_TRUE(IsOffice2007Look(217));
    EXPECT_FALSE(IsOffice2007Look(219));
}

// In every look each value of the parameter list reads on its row, selected or not.
TEST(Looks, ParameterListStaysReadableSelectedOrNot)
{
    auto device = std::make_shared<CDevice>();
    device->SetChannelCount(1);
    for (int index : {20, 30}) {
        ParamItem& item = device->m_channels[0].m_wordItems[index];
        item.used = true;
        item.kind = kParamKindWord;
        item.addr = static_cast<uint16_t>(index);
        item.value = 1234;
    }
    CDlgParam list;
    list.SetDevice(device);
    list.SetChannel(ChannelRef{device, 0});
    list.FillParamList();
    ASSERT_EQ(list.List()->rowCount(), 2);
    for (int look : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219}) {
        const QPalette palette = MakeLookPalette(LookColorsFor(look, 215));
        for (int selected : {0, 1}) {
            const QImage picture = PaintParamList(list, palette, selected);
            for (int row : {0, 1}) {
                for (int column : {1, kParamValueColumn}) {
                    const QRect cell = list.List()->visualRect(list.List()->model()->index(row, column));
                    EXPECT_GE(CellTextContrast(picture, cell), kReadableContrast)
                        << "look " << look << " selected " << selected << " row " << row << " column " << column;
                }
            }
        }
    }
}
