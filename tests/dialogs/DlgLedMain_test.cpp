/*
 * Checks how a channel's LED tile is filled from the device and channel records and then drawn.
 * RefreshLedFace turns a device, a channel and its status words into a LedTileFace: a title, PV
 * and SV texts and colours, and five lamp values. ResetLedFace gives the face shown before any
 * channel. CDlgLedMain holds such a face, puts its texts into two digit displays once CreateDigits
 * has made them, and paints the lamps over a panel picture that LedPanelPictureScaled keeps per
 * tile size. Later tests check that an unchanged refresh paints nothing and that a changed lamp
 * repaints only its own rectangle.
 */
#include "LedTestDevices.h"
#include "controls/DigiStatic.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/LedPanelPicture.h"
#include "dialogs/LedTileFace.h"
#include "TestApplication.h"

#include <QCoreApplication>
#include <QPaintEvent>

#include <gtest/gtest.h>

namespace {

// One row of the table below: the online flag, comm error and alarm word going in, and the PV and
// SV texts, PV colours and lamp outcome expected back.
struct FaceCase {
    const char* name;
    bool online;
    bool commError;
    uint16_t alarmBits;
    std::string pvText;
    COLORREF pvOn, pvOff;
    std::string svText;
    bool lampsUpdated;
};

class LedFaceCases : public ::testing::TestWithParam<FaceCase> {};

TEST_P(LedFaceCases, RefreshFollowsTheRecords)
{
    const FaceCase& c = GetParam();
    // Device 3 with four channels; channel index 1 is shown as CH2, so the title comes out
    // "D3-CH2".
    auto device = MakeTestDevice(3, 4, c.online);
    CDeviceChannel& channel = device->m_channels[1];
    channel.m_bCommError = c.commError;
    channel.m_wStatusHigh = c.alarmBits;
    channel.m_wStatusLow = 0x8000;  // only bit 15: still on
    channel.m_reserved[1] = c.alarmBits ? 1 : 0;  // AL2 lamp, also an alarm

    LedTileFace face;
    // Seeding every lamp lets the result tell lamps kept from before (still 0 and 7) from lamps
    // overwritten by the records.
    face.lamps = {0, 7, 0, 0, 7};
    RefreshLedFace(face, device.get(), &channel);

    EXPECT_EQ(face.title, "D3-CH2");
    EXPECT_EQ(face.pv.text, c.pvText);
    EXPECT_EQ(face.pv.onColor, c.pvOn);
    EXPECT_EQ(face.pv.offColor, c.pvOff);
    EXPECT_EQ(face.sv.text, c.svText);
    // Slots 0, 2 and 3 take the low status word, the alarm word and reserved[1]; slots 1 and 4
    // stay at the seeded 7.
    const std::array<int, 5> updated{0x8000, 7, c.alarmBits, c.alarmBits ? 1 : 0, 7};
    const std::array<int, 5> kept{0, 7, 0, 0, 7};
    const std::array<int, 5> dark{};
    // Offline darkens all five lamps; online, the lamps keep their seeded values in the rows with
    // lampsUpdated false.
    EXPECT_EQ(face.lamps, c.online ? (c.lampsUpdated ? updated : kept) : dark);
}

// A comm error alone shows ERR, an SV of 0.0 and untouched lamps, but with alarm value 4 the
// values and lamps are shown, the PV in red; offline shows dashes in grey even with an alarm bit
// set.
INSTANTIATE_TEST_SUITE_P(
    Led, LedFaceCases,
    ::testing::Values(FaceCase{"online", true, false, 0, "20.1", kLedGreen, kLedGrey, "30.1", true},
                      FaceCase{"offline", false, false, 1, "----", kLedGrey, kLedGrey, "----", false},
                      FaceCase{"commError", true, true, 0, "ERR", kLedRed, kLedDarkRed, "0.0", false},
                      FaceCase{"alarmWinsOverCommError", true, true, 4, "20.1", kLedRed, kLedGrey, "30.1", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With a null device and channel, RefreshLedFace leaves the reset face as it was.
TEST(LedFace, NullRecordsChangeNothingAndResetShowsOneWithoutValues)
{
    LedTileFace face = ResetLedFace();
    RefreshLedFace(face, nullptr, nullptr);
    EXPECT_EQ(face.title, "1");
    for (const LedDisplayFace& display : {face.pv, face.sv}) {
        EXPECT_EQ(display.text, kLedNoValue);
        EXPECT_EQ(display.onColor, kLedGrey);
    }
}

// A confirmation that finds a new decimal point makes the values held unread before it stores
// it: the tile shows no value until the next block is read on the new scale, never 20.1 read
// as 2.01.
TEST(LedFace, AValueIsShownOnlyWithTheDecimalPointsItWasReadUnder)
{
    auto device = MakeTestDevice(3, 2, true);
    CDeviceChannel& channel = device->m_channels[1];
    // ForgetValuesRead marks the held PV and SV as unread, so the new two-decimal scale set next
    // has nothing to show yet.
    device->ForgetValuesRead();
    device->m_decimals[1] = 2;

    LedTileFace face;
    RefreshLedFace(face, device.get(), &channel);
    EXPECT_EQ(face.pv.text, kLedNoValue);
    EXPECT_EQ(face.sv.text, kLedNoValue);
    EXPECT_EQ(face.pv.onColor, kLedGrey);

    channel.m_nPV = 2010;
    channel.m_nSV = 3010;
    // Marks the values as read with two decimals, so 2010 and 3010 show as 20.10 and 30.10.
    device->NoteValuesRead(2);
    RefreshLedFace(face, device.get(), &channel);
    EXPECT_EQ(face.pv.text, "20.10");
    EXPECT_EQ(face.sv.text, "30.10");
}

QRgb PixelAt(const QImage& image, const LedLamp& lamp)
{
    // The integer midpoint of the lamp's rectangle, rounded down.
    return image.pixel((lamp.left + lamp.right) / 2, (lamp.top + lamp.bottom) / 2);
}

// A tile of device 2's first channel with OUT1 lit, its displays made and refreshed once.
class DlgLedMainTest : public ::testing::Test {
protected:
    DlgLedMainTest()
    {
        // Bit 0 of the low status word lights OUT1 before the first refresh.
        device->m_channels[0].m_wStatusLow = 1;
        // PixelAt reads the g_LedLamps rectangles straight from the grabbed image, which takes the
        // tile at kTileSize.
        tile.resize(CDlgLedMain::kTileSize, CDlgLedMain::kTileSize);
        tile.CreateDigits();
        tile.RefreshValues();
    }

    LedPanelFolder panel;
    std::shared_ptr<CDevice> device = MakeTestDevice(2, 2, true);
    // Members are built in declaration order, so device exists before tile takes it, and panel
    // exists before both.
    CDlgLedMain tile{device, ChannelRef{device, 0}, nullptr};
};

TEST_F(DlgLedMainTest, PaintsPanelLampsAndDigitsFromTheRecords)
{
    EXPECT_EQ(tile.PvDisplay()->Text(), "20.0");
    EXPECT_EQ(tile.SvDisplay()->Text(), "30.0");
    EXPECT_EQ(tile.Face().title, "D2-CH1");

    // grab() renders the whole tile, including the lamps painted over the panel picture.
    const QImage image = tile.grab().toImage();
    EXPECT_EQ(QColor(PixelAt(image, g_LedLamps[0])), QColor(0, 255, 0));      // OUT1 on
    EXPECT_EQ(QColor(PixelAt(image, g_LedLamps[1])), QColor(128, 128, 128));  // OUT2 always grey
    EXPECT_EQ(QColor(PixelAt(image, g_LedLamps[2])), QColor(128, 128, 128));  // AL1 off

    tile.ResetDisplay();
    EXPECT_EQ(tile.PvDisplay()->Text(), kLedNoValue);
    EXPECT_EQ(tile.SvDisplay()->Text(), kLedNoValue);
    EXPECT_EQ(tile.Face().title, "1");
}

// Counts a widget's paints and keeps the region of the last one.
class PaintCounter : public QObject {
public:
    // As an event filter it sees each of the widget's events before the widget does.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            region = static_cast<QPaintEvent*>(event)->region();
        }
        // Returning false lets the widget still handle the event and paint.
        return false;
    }
};

// The overview refreshes every tile ten times a second: a refresh that changes nothing paints
// nothing, a lamp that changes repaints only its own rectangle.
TEST_F(DlgLedMainTest, RefreshRepaintsOnlyWhatChanged)
{
    // Delivers whatever is still pending from the fixture, so only paints caused by the refreshes
    // below are counted.
    QCoreApplication::processEvents();

    PaintCounter tilePaints(&tile), pvPaints(tile.PvDisplay()), svPaints(tile.SvDisplay());
    tile.RefreshValues();
    QCoreApplication::processEvents();
    // The records are the same as at the fixture's refresh, so no widget gets a paint.
    EXPECT_EQ(tilePaints.paints + pvPaints.paints + svPaints.paints, 0);

    // Clearing bit 0 turns OUT1 off, the only change.
    device->m_channels[0].m_wStatusLow = 0;
    tile.RefreshValues();
    QCoreApplication::processEvents();
    EXPECT_EQ(tilePaints.paints, 1);
    const LedLamp& out1 = g_LedLamps[0];
    // QRegion takes a width and a height, so a lamp whose right edge is exclusive is right - left
    // pixels wide.
    EXPECT_EQ(tilePaints.region, QRegion(out1.left, out1.top, out1.right - out1.left, out1.bottom - out1.top));
    EXPECT_EQ(pvPaints.paints + svPaints.paints, 0);
}

TEST(LedPanelPicture, IsScaledOncePerTileSize)
{
    LedPanelFolder panel;
    const QSize size(CDlgLedMain::kTileSize, CDlgLedMain::kTileSize);
    const QImage& first = LedPanelPictureScaled(size);
    ASSERT_EQ(first.size(), size);
    // An equal cacheKey means the second call returns the same image data rather than a new
    // scaling.
    EXPECT_EQ(LedPanelPictureScaled(size).cacheKey(), first.cacheKey());
    // Another size gets a picture of its own.
    EXPECT_EQ(LedPanelPictureScaled(QSize(200, 200)).size(), QSize(200, 200));
}

// The channel page's tile before any channel: a placeholder that shows no value.
TEST(DlgLedMain, TileWithoutRecordsShowsNoValue)
{
    // No device, an empty ChannelRef and no parent.
    CDlgLedMain tile(nullptr, {}, nullptr);
    tile.CreateDigits();
    tile.RefreshValues();
    EXPECT_EQ(tile.PvDisplay()->Text(), kLedNoValue);
    EXPECT_EQ(tile.SvDisplay()->Text(), kLedNoValue);
    EXPECT_EQ(tile.Face().pv.onColor, kLedGrey);
    EXPECT_EQ(tile.Face().sv.onColor, kLedGrey);
    // Unlike the reset face, whose title is "1", the placeholder has no title at all.
    EXPECT_TRUE(tile.Face().title.empty());
}

}  // namespace
