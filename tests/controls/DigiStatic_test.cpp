/*
 * Renders CDigiStatic into images and samples pixels to check which parts show lit, unlit or
 * background. It also counts paint events to check that a setter repaints only on a real change.
 * The pixel positions follow the layout checked in DigiLayout_test, where "0.0" at 300×83 starts
 * at x 184 at scale 1.
 */
#include "controls/DigiLayout.h"
#include "controls/DigiStatic.h"
#include "TestApplication.h"

#include <QEvent>
#include <QImage>

#include <functional>

#include <gtest/gtest.h>

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Counts paint events without consuming them, so the display still paints.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class DigiStaticTest : public ::testing::Test {
protected:
    static QImage Render(CDigiStatic& display, int width = 300, int height = 83)
    {
        display.resize(width, height);
        // grab() renders the widget into a pixmap; RGB32 pixels can then be turned into COLORREF
        // values by At.
        return display.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Repacks a pixel with MakeColorRef so that it compares with the display's COLORREF constants.
    static COLORREF At(const QImage& image, int x, int y)
    {
        const QRgb rgb = image.pixel(x, y);
        return MakeColorRef(qRed(rgb), qGreen(rgb), qBlue(rgb));
    }

    static bool OnlyColor(const QImage& image, COLORREF color)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (At(image, x, y) != color)
                    return false;
        return true;
    }

    // Shows the display and lets every pending paint run, then counts the paints that follow.
    int PaintsAfter(CDigiStatic& display, const std::function<void()>& change)
    {
        display.resize(300, 83);
        display.show();
        QApplication::processEvents();
        PaintCounter counter;
        display.installEventFilter(&counter);
        change();
        // This processEvents delivers the paints that change scheduled. The filter is removed
        // before counter goes out of scope.
        QApplication::processEvents();
        display.removeEventFilter(&counter);
        return counter.paints;
    }
};

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kOn = DIGI_DEFAULT_ON_COLOR;
constexpr COLORREF kOff = DIGI_DEFAULT_OFF_COLOR;

} // namespace

TEST_F(DigiStaticTest, ZeroPointZeroLightsTheRightSegments)
{
    CDigiStatic display;
    display.SetText("0.0");
    const QImage image = Render(display);
    // Cells at scale 1: "0" from x = 184, "." from 233, "0" from 251.
    const struct {
        int x, y;
        COLORREF color;
        const char* what;
    } samples[] = {
        {183, 41, kBlack, "left of the text"},
        {100, 10, kBlack, "background"},
        {208, 7, kOn, "first 0, top"},
        {191, 25, kOn, "first 0, upper left"},
        {208, 41, kOff, "first 0, middle"},
        {224, 58, kOn, "first 0, lower right"},
        {208, 4, SoftOutlineColor(kOn, kBlack), "first 0, top outline"},
        {208, 37, SoftOutlineColor(kOff, kBlack), "first 0, middle outline"},
        {241, 72, kOn, "decimal point"},
        {241, 27, kOff, "upper colon dot"},
        {241, 54, kOff, "lower colon dot"},
        {235, 40, kBlack, "between the dots"},
        {275, 75, kOn, "second 0, bottom"},
        {275, 41, kOff, "second 0, middle"},
    };
    // Each sample names its place, so a failure shows which segment or gap was wrong.
    for (const auto& s : samples)
        EXPECT_EQ(At(image, s.x, s.y), s.color) << s.what << " at " << s.x << "," << s.y;
}

TEST_F(DigiStaticTest, HiddenUnlitSegmentsLeaveTheBackground)
{
    CDigiStatic shown;
    shown.SetText(" ");
    const QImage withUnlit = Render(shown);
    // The x is the middle of the last cell. With unlit segments shown, even a space draws its
    // middle segment in the off colour.
    EXPECT_EQ(At(withUnlit, 251 + 24, 41), kOff);

    CDigiStatic hidden;
    hidden.SetText(" ");
    EXPECT_TRUE(hidden.HideUnlitSegments());
    EXPECT_TRUE(OnlyColor(Render(hidden), kBlack));

    hidden.SetText("0.0");
    const QImage zero = Render(hidden);
    EXPECT_EQ(At(zero, 208, 7), kOn);
    // With unlit segments hidden, the unlit middle of the 0 is left as background.
    EXPECT_EQ(At(zero, 208, 41), kBlack);
}

TEST_F(DigiStaticTest, NoDrawableCharacterPaintsOnlyTheBackground)
{
    // Empty text, a lone comma and bytes without a glyph all leave nothing to lay out.
    for (const char* text : {"", ",", "\xE6\xB8\xA9"}) {
        CDigiStatic display;
        display.SetText(text);
        EXPECT_TRUE(OnlyColor(Render(display), kBlack)) << text;
    }
}

TEST_F(DigiStaticTest, LowerCaseAndCaptionShowAsTheirUpperCaseText)
{
    CDigiStatic lower;
    lower.SetText("err");
    CDigiStatic upper;
    upper.SetText("ERR");
    EXPECT_EQ(Render(lower), Render(upper));
    // Text() returns the upper-cased text, not the text that was passed in.
    EXPECT_EQ(lower.Text(), "ERR");

    // Text passed to the constructor is not returned by Text() before rendering, which gives "?".
    // After rendering the display draws it exactly like SetText("12.5") and returns it.
    CDigiStatic captioned("12.5");
    EXPECT_EQ(captioned.Text(), "?");
    CDigiStatic plain;
    plain.SetText("12.5");
    EXPECT_EQ(Render(captioned), Render(plain));
    EXPECT_EQ(captioned.Text(), "12.5");
}

TEST_F(DigiStaticTest, UnchangedTextOrColourCausesNoRepaint)
{
    CDigiStatic display;
    display.SetText("12.5");
    // The same text or colours cause no paint, while a real change causes exactly one.
    EXPECT_EQ(PaintsAfter(display, [&] { display.SetText("12.5"); }), 0);
    EXPECT_EQ(PaintsAfter(display, [&] { display.SetColor(kOff, kOn); }), 0);
    EXPECT_EQ(PaintsAfter(display, [&] { display.SetText("12.6"); }), 1);
    EXPECT_EQ(PaintsAfter(display, [&] { display.SetColor(0x808080, 0x0000FF); }), 1);
}
