/*
 * Tests the anti-aliased line drawer and the polyline helpers by drawing into in-memory pixel
 * buffers and comparing pixels exactly. StepByStepLine walks the line one row or column at a time
 * with a 16-bit accumulator and serves as the reference for DrawAntiAliasedLine, including lines
 * that start far outside the clip. The polyline tests map points to pixels, reduce each pixel
 * column to an envelope, and check that the reduced path draws the same picture. The canvas test
 * rebuilds a stacked multi-series picture by hand and compares it with the canvas's picture.
 */
#include "controls/ChartAntiAliasedLine.h"
#include "controls/ChartPolyline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

// COLORREF keeps red in the low byte, so 0x0000FF is pure red.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kWhite = 0xFFFFFF;

// A picture filled with one colour, drawn on through a clip rectangle.
struct Picture {
    // The fill goes through a second surface that spans the whole buffer, so pixels outside the
    // clip also get the fill colour. Whole-buffer comparisons then catch any stray write outside
    // the clip.
    Picture(int width, int height, COLORREF fill, Rect clip)
        : pixels(size_t(width) * height), surface(pixels.data(), width, height, width, clip), width(width)
    {
        ChartPixelSurface whole(pixels.data(), width, height, width, {0, 0, width, height});
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                whole.SetPixel(x, y, fill);
            }
        }
    }
    Picture(int width, int height, COLORREF fill) : Picture(width, height, fill, {0, 0, width, height}) {}

    COLORREF At(int x, int y) const
    {
        // Pixels are stored as 32-bit ARGB with red in bits 16 to 23. At turns them back into
        // COLORREF so results compare against the constants above.
        const uint32_t argb = pixels[size_t(y) * width + x];
        return MakeColorRef((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }

    // pixels is declared before surface, so pixels.data() is valid when surface is constructed.
    // Reordering these fields would hand the surface a dangling pointer.
    std::vector<uint32_t> pixels;
    ChartPixelSurface surface;
    int width;
};

// The line as written out step by step with the running 16-bit accumulator: the oracle
// for the closed-form, clip-skipping drawing.
void StepByStepLine(ChartPixelSurface& s, int x0, int y0, int x1, int y1, COLORREF c)
{
    auto lum = [](COLORREF k) { return 299 * RedOf(k) + 587 * GreenOf(k) + 114 * BlueOf(k); };
    auto blend = [&](int x, int y, int w) {
        if (!s.InClip(x, y)) return;
        const COLORREF b = s.GetPixel(x, y);
        // If the colour is darker than the background, the channel factor t is the weight;
        // otherwise it is 255 minus the weight. For weight 64, red on white gives green = 0 +
        // 255*64/255 = 64, which is 0x4040FF, and red on black gives red = 255*191/255 = 191,
        // which is 0x0000BF.
        const int t = lum(c) < lum(b) ? w : w ^ 255;
        auto ch = [t](int cc, int bc) { return uint8_t(std::min(cc, bc) + std::abs(bc - cc) * t / 255); };
        s.SetPixel(x, y, MakeColorRef(ch(RedOf(c), RedOf(b)), ch(GreenOf(c), GreenOf(b)), ch(BlueOf(c), BlueOf(b))));
    };
    // Swapping the endpoints makes every line run downward, so y only ever increases below.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // Both endpoints are set solid; only the inner rows or columns are blended.
    s.SetPixel(x0, y0, c);
    const int dx = x1 - x0, xdir = dx >= 0 ? 1 : -1, adx = std::abs(dx), dy = y1 - y0;
    // Horizontal, vertical and 45-degree lines are solid runs with no blending.
    if (dy == 0) { while (adx > 0 && x0 != x1) { x0 += xdir; s.SetPixel(x0, y0, c); } return; }
    if (adx == 0) { for (int i = 0; i < dy; ++i) s.SetPixel(x0, ++y0, c); return; }
    if (adx == dy) { for (int i = 0; i < dy; ++i) { x0 += xdir; s.SetPixel(x0, ++y0, c); } return; }
    // The 16-bit accumulator wraps past 65535. A wrap (next <= a) means the line has crossed into
    // the next column or row.
    uint16_t a = 0;
    if (dy > adx) {
        // The step is adx/dy as a 16-bit fraction. For (10,10)-(11,14) the step is 65536/4 =
        // 16384, so the first inner row gets a = 16384, which is weight 64 on x = 10 and 191 on x
        // = 11.
        const uint16_t step = uint16_t((int64_t(adx) << 16) / dy);
        // Only the dy-1 inner rows are blended; the last row is the endpoint set at the end.
        for (int i = 0; i < dy - 1; ++i) {
            const uint16_t next = uint16_t(a + step);
            if (next <= a) x0 += xdir;
            a = next;
            ++y0;
            blend(x0, y0, a >> 8);
            blend(x0 + xdir, y0, (a >> 8) ^ 255);
        }
    } else {
        const uint16_t step = uint16_t((int64_t(dy) << 16) / adx);
        for (int i = 0; i < adx - 1; ++i) {
            x0 += xdir;
            const uint16_t next = uint16_t(a + step);
            if (next <= a) ++y0;
            a = next;
            blend(x0, y0, a >> 8);
            blend(x0, y0 + 1, (a >> 8) ^ 255);
        }
    }
    s.SetPixel(x1, y1, c);
}

}  // namespace

TEST(ChartAntiAliasedLine, StraightLinesAreSolid)
{
    Picture p(30, 30, kWhite);
    DrawAntiAliasedLine(p.surface, 10, 10, 13, 10, kRed);
    for (int x = 10; x <= 13; ++x) {
        EXPECT_EQ(p.At(x, 10), kRed) << x;
    }
    EXPECT_EQ(p.At(14, 10), kWhite);
    EXPECT_EQ(p.At(11, 11), kWhite);

    // Drawn bottom-up, the endpoints are swapped, so this checks that the swap keeps the diagonal
    // solid.
    DrawAntiAliasedLine(p.surface, 20, 25, 23, 22, kRed);  // 45 degrees, drawn bottom-up
    for (int k = 0; k <= 3; ++k) {
        EXPECT_EQ(p.At(23 - k, 22 + k), kRed) << k;
    }
}

TEST(ChartAntiAliasedLine, SteepLineBlendsPairsOnInnerRows)
{
    Picture p(30, 30, kWhite);
    DrawAntiAliasedLine(p.surface, 10, 10, 13, 20, kRed);
    EXPECT_EQ(p.At(10, 10), kRed);
    EXPECT_EQ(p.At(13, 20), kRed);
    for (int y = 11; y <= 19; ++y) {
        int touched = 0;
        for (int x = 0; x < 30; ++x) {
            touched += p.At(x, y) != kWhite;
        }
        // Rows 11 to 19 are the nine inner rows, and each blends exactly one pixel pair.
        EXPECT_EQ(touched, 2) << "row " << y;
    }
}

TEST(ChartAntiAliasedLine, WeightsFollowBackgroundLuminance)
{
    // (10,10)-(11,14): the first inner row carries weight 64.
    Picture white(20, 20, kWhite);
    DrawAntiAliasedLine(white.surface, 10, 10, 11, 14, kRed);
    EXPECT_EQ(white.At(10, 11), 0x4040FFu);
    EXPECT_EQ(white.At(11, 11), 0xBFBFFFu);

    Picture black(20, 20, 0x000000);
    DrawAntiAliasedLine(black.surface, 10, 10, 11, 14, kRed);
    EXPECT_EQ(black.At(10, 11), 0x0000BFu);
    EXPECT_EQ(black.At(11, 11), 0x000040u);
}

TEST(ChartAntiAliasedLine, ClippedDrawingMatchesStepByStepDrawing)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> near(-60, 100);
    std::uniform_int_distribution<int> far(-5000, 5000);
    const Rect clip{5, 8, 35, 30};
    // Every fourth line takes coordinates up to 5000 away, so it crosses the clip from far
    // outside. The fixed seed makes any failure repeatable.
    for (int i = 0; i < 400; ++i) {
        auto coordinate = [&] { return i % 4 == 0 ? far(random) : near(random); };
        const int x0 = coordinate(), y0 = coordinate(), x1 = coordinate(), y1 = coordinate();
        const COLORREF color = i % 2 ? kRed : 0x20C040;
        Picture drawn(40, 40, 0xE0F0FF, clip);
        Picture expected(40, 40, 0xE0F0FF, clip);
        DrawAntiAliasedLine(drawn.surface, x0, y0, x1, y1, color);
        StepByStepLine(expected.surface, x0, y0, x1, y1, color);
        // The whole buffers are compared, so pixels outside the clip must keep the fill as well.
        ASSERT_EQ(drawn.pixels, expected.pixels) << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
}

TEST(ChartPolyline, MappingDropsPointsOnTheSamePixel)
{
    const ChartAxisScale x{0, 100, 0, 100, true};
    const ChartAxisScale y{0, 100, 100, 0, false};
    const SChartXYPoint points[] = {{10, 10}, {10.2, 10.3}, {10.4, 10.1}, {20, 10}, {10, 10}};
    // The second and third points land on the same pixel as (10,10) and are dropped. The last
    // point lands there again after (20,90) and is kept, so only consecutive repeats are removed.
    EXPECT_EQ(MapToPixels(points, 5, x, y), (std::vector<ChartPixel>{{10, 90}, {20, 90}, {10, 90}}));
}

TEST(ChartPolyline, ColumnEnvelopeDrawsTheSamePicture)
{
    // A noisy curve of 40,000 points over 120 columns.
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<SChartXYPoint> points;
    double value = 25;
    for (int i = 0; i < 40000; ++i) {
        value += noise(random) * 0.2;
        points.push_back({i / 40000.0, value + noise(random)});
    }
    // The x range 0 to 1 maps onto pixels 10 to 130, which is 121 columns. The bound of 4 points
    // per column therefore allows 484 points.
    const ChartAxisScale x{0, 1, 10, 130, true};
    const ChartAxisScale y{0, 50, 90, 10, false};
    std::vector<ChartPixel> all = MapToPixels(points.data(), points.size(), x, y);
    std::vector<ChartPixel> reduced = all;
    ReduceToColumnEnvelope(reduced);
    EXPECT_LE(reduced.size(), 4u * 121);
    EXPECT_EQ(MapToColumnEnvelope(points.data(), points.size(), x, y), reduced);

    const Rect clip{10, 10, 131, 91};
    Picture plain(140, 100, 0xBEFFFF, clip);
    Picture envelope(140, 100, 0xBEFFFF, clip);
    // Both paths are drawn the same way; equal pixels mean the envelope loses nothing that shows.
    for (auto [picture, path] : {std::pair{&plain, &all}, std::pair{&envelope, &reduced}}) {
        ChartPlotCanvas canvas;
        canvas.Begin(picture->surface);
        canvas.BeginSeries(0, kRed);
        TracePolyline(canvas, *path);
        canvas.Finish();
    }
    EXPECT_EQ(plain.pixels, envelope.pixels);
}

TEST(ChartPolyline, ColumnEnvelopeKeepsOrderWithinAColumn)
{
    std::vector<ChartPixel> pixels{{1, 5}, {2, 6}, {2, 9}, {2, 3}, {2, 7}, {2, 4}, {3, 5}};
    ReduceToColumnEnvelope(pixels);
    // In column 2 the first point (6), the highest (9), the lowest (3) and the last (4) stay in
    // their original order. The 7 is dropped.
    EXPECT_EQ(pixels, (std::vector<ChartPixel>{{1, 5}, {2, 6}, {2, 9}, {2, 3}, {2, 4}, {3, 5}}));
}

// The series of a canvas come from the top one down. Lines blend from the bottom series up, so
// where two cross the picture is theirs drawn one after the other; a span of a series above
// keeps its pixels from every line below; spans of one series are laid as one only where
// they touch.
TEST(ChartPlotCanvas, SeriesStackAsDrawnOneAfterTheOther)
{
    // In COLORREF, blue is the high byte.
    constexpr COLORREF kBlue = 0xFF0000;
    constexpr COLORREF kBack = 0xBEFFFF;
    const Rect clip{0, 0, 60, 40};
    Picture canvasPicture(60, 40, kBack, clip);
    ChartPlotCanvas canvas;
    canvas.Begin(canvasPicture.surface);
    canvas.BeginSeries(1, kRed);  // on top
    canvas.AddLine(0, 5, 59, 30);
    canvas.AddSpan(40, 2, 37);
    canvas.BeginSeries(0, kBlue);
    canvas.AddLine(0, 30, 59, 8);
    canvas.AddSpan(50, 2, 4);
    canvas.AddSpan(50, 6, 8);
    canvas.Finish();

    Picture reference(60, 40, kBack, clip);
    StepByStepLine(reference.surface, 0, 30, 59, 8, kBlue);
    StepByStepLine(reference.surface, 0, 5, 59, 30, kRed);
    // The span from 2 to 37 covers both ends, and it is laid after the red line, over whatever
    // lies below it.
    for (int y = 2; y <= 37; ++y) {
        reference.surface.SetPixel(40, y, kRed);
    }
    // The two blue spans leave row 5 between them, so they stay apart rather than joining into one
    // run.
    for (int y : {2, 3, 4, 6, 7, 8}) {
        reference.surface.SetPixel(50, y, kBlue);
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            ASSERT_EQ(canvasPicture.At(x, y), reference.At(x, y)) << x << "," << y;
        }
    }
}
