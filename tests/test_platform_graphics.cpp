// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The graphics device: lines, rectangles, bars, circles, ellipses, flood fill, clipping, patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "graphics_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"

namespace {

// Coordinates are int16_t, so a braced list can hold the extremes -32768 and 32767, while a
// computed int such as c.x - c.rx needs an explicit cast to get past the narrowing check.
struct Point {
    int16_t x, y;
};

// Two end points for the line tests; the bar test borrows it for pairs of opposite corners.
struct LineCase {
    int16_t x1, y1, x2, y2;
};

// Tests judge the drawing by reading pixels back, either singly with GetPixel or as a copy of the
// whole framebuffer.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override { StartGraphicsMachine(); }
    // Returns a copy, one byte per pixel in row order, so pixel (x, y) is at y * ScreenWidth + x.
    // Being a copy, it survives a later ClearDevice and can serve as the reference for a second
    // drawing.
    static std::vector<uint8_t> Screen() {
        const uint8_t *pixels = FramebufferPixels();
        return {pixels, pixels + ScreenWidth * ScreenHeight};
    }
    // Counts over the whole screen, so an exact expected count also rules out stray pixels far
    // from the shape.
    static int Count(uint16_t colour) {
        int n = 0;
        for (uint8_t p : Screen())
            n += p == colour;
        return n;
    }
};

TEST_F(Graphics, InitGraphEntersTheModeOnAClearScreenWithDefaults) {
    headless::Reset();
    EXPECT_FALSE(GraphicsModeSet());
    // The red style is set before InitGraph so that the white pixel drawn later proves the fill
    // style was put back to its default.
    SetFillStyle(SolidFill, Red);
    Bar(0, 0, 639, 479);
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    EXPECT_TRUE(GraphicsModeSet());
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHi);
    EXPECT_EQ(Count(Black), ScreenWidth * ScreenHeight);
    EXPECT_EQ(GetColor(), White);
    Bar(0, 0, 0, 0); // the default fill is solid white
    EXPECT_EQ(GetPixel(0, 0), White);
    ClearDevice();
    EXPECT_EQ(Count(Black), ScreenWidth * ScreenHeight);
}

// Values are 0xRRGGBB: brown, for example, is red AA, green 55 and blue 00.
TEST_F(Graphics, PaletteIsTheStandardVgaPalette) {
    EXPECT_EQ(PaletteRgb(Black), 0x000000u);
    EXPECT_EQ(PaletteRgb(Blue), 0x0000AAu);
    EXPECT_EQ(PaletteRgb(Brown), 0xAA5500u);
    EXPECT_EQ(PaletteRgb(DarkGray), 0x555555u);
    EXPECT_EQ(PaletteRgb(Yellow), 0xFFFF55u);
    EXPECT_EQ(PaletteRgb(White), 0xFFFFFFu);
}

class Lines : public Graphics, public ::testing::WithParamInterface<LineCase> {};

// Every octant, the axes, the diagonals and a single point.
INSTANTIATE_TEST_SUITE_P(AllOctants, Lines,
                         ::testing::Values(LineCase{100, 100, 130, 110},
                                           LineCase{100, 100, 110, 130},
                                           LineCase{100, 100, 90, 130}, LineCase{100, 100, 70, 110},
                                           LineCase{100, 100, 70, 90}, LineCase{100, 100, 90, 70},
                                           LineCase{100, 100, 110, 70}, LineCase{100, 100, 130, 90},
                                           LineCase{10, 50, 600, 50}, LineCase{50, 10, 50, 470},
                                           LineCase{0, 0, 479, 479}, LineCase{639, 0, 160, 479},
                                           LineCase{200, 200, 207, 203},
                                           LineCase{300, 300, 300, 300}));

TEST_P(Lines, DrawsBothEndsOnePixelPerStepOnTheTrueLineWhicheverEndComesFirst) {
    LineCase c = GetParam();
    SetColor(Yellow);
    Line(c.x1, c.y1, c.x2, c.y2);
    std::vector<uint8_t> forward = Screen();
    EXPECT_EQ(GetPixel(c.x1, c.y1), Yellow);
    EXPECT_EQ(GetPixel(c.x2, c.y2), Yellow);
    int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
    // One pixel per step along the longer axis: (100,100) to (130,110) has dx 30 and dy 10, so 31
    // pixels. A gap or a doubled step would change the count.
    EXPECT_EQ(Count(Yellow), std::max(dx, dy) + 1);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            if (GetPixel(x, y) != Yellow)
                continue;
            // Within half a pixel of the ideal line, measured along the minor axis.
            double off = dx == 0    ? 0
                         : dx >= dy ? y - (c.y1 + double(x - c.x1) * (c.y2 - c.y1) / (c.x2 - c.x1))
                                    : x - (c.x1 + double(y - c.y1) * (c.x2 - c.x1) / (c.y2 - c.y1));
            // The dx == 0 case is taken first because the single point has dx and dy both 0 and
            // would otherwise divide by zero. For (100,100) to (130,110) the ideal y at x 115 is
            // 105. The bound includes 0.5, so a tie may round either way.
            EXPECT_LE(std::abs(off), 0.5) << x << "," << y;
        }
    // Drawn from the other end, the line must give the same pixels, so rounding may not depend on
    // the direction of travel.
    ClearDevice();
    Line(c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(Screen(), forward);
}

// Cutting at the edge must not move a pixel: a line shifted across an edge shows the shifted
// pixels of the whole line that land on the screen.
TEST_F(Graphics, ALineCutAtAnEdgeKeepsThePixelsOfTheWholeLine) {
    // The fixed seed repeats the same lines and shifts from run to run, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    // Ends within 0 to 199 keep the unshifted line wholly on the screen. The shifts then move that
    // 200 x 200 square anywhere from fully off the left or top edge to fully off the right or
    // bottom, and the sums still fit int16_t.
    std::uniform_int_distribution<int> end(0, 199), shiftX(-400, 840), shiftY(-400, 680);
    SetColor(White);
    for (int round = 0; round < 300; ++round) {
        int16_t x1 = int16_t(end(random)), y1 = int16_t(end(random));
        int16_t x2 = int16_t(end(random)), y2 = int16_t(end(random));
        ClearDevice();
        Line(x1, y1, x2, y2);
        // The uncut line is the reference that the shifted one is compared with.
        std::vector<uint8_t> whole = Screen();
        int sx = shiftX(random), sy = shiftY(random);
        ClearDevice();
        Line(int16_t(x1 + sx), int16_t(y1 + sy), int16_t(x2 + sx), int16_t(y2 + sy));
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                int px = x + sx, py = y + sy;
                // Off the screen GetPixel gives Black where the reference may be White, so those
                // positions have to be left out.
                if (px < 0 || px >= ScreenWidth || py < 0 || py >= ScreenHeight)
                    continue;
                ASSERT_EQ(GetPixel(int16_t(px), int16_t(py)), whole[y * ScreenWidth + x])
                    << x1 << "," << y1 << "-" << x2 << "," << y2 << " by " << sx << "," << sy;
            }
        // The loop above looks only inside the shifted square; this total catches pixels drawn
        // anywhere else. With sx = 600, only reference columns 0 to 39 can count, since 600 + 39 =
        // 639 is the last column.
        ASSERT_EQ(Count(White), [&] {
            int n = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    n += whole[y * ScreenWidth + x] == White && x + sx >= 0 &&
                         x + sx < ScreenWidth && y + sy >= 0 && y + sy < ScreenHeight;
            return n;
        }());
    }
}

// A batch of operations (an intro frame) holds the framebuffer throughout: the window cannot
// copy part of it, and the picture counts as changed once, when the batch ends.
TEST_F(Graphics, ABatchHoldsTheFramebufferUntilItsEnd) {
    // Later checks compare with this starting value, so changes counted during set-up do not
    // matter.
    const uint64_t before = FramebufferVersion();
    auto windowCanCopy = [] {
        bool locked = false;
        // The attempt has to come from a second thread: try_lock by a thread that already owns the
        // lock is undefined for std::mutex and succeeds for a recursive one, so it would prove
        // nothing. The lock is released as the thread ends, and join makes the result ready to
        // read.
        std::thread window([&] {
            std::unique_lock lock(FramebufferMutex(), std::try_to_lock);
            locked = lock.owns_lock();
        });
        window.join();
        return locked;
    };
    {
        // The inner braces set the batch's lifetime: its destructor ends the batch, so the checks
        // after the brace see the lock free and the version raised by one.
        DrawingBatch frame;
        SetColor(Yellow);
        Line(10, 10, 20, 10);
        Line(10, 12, 20, 12);
        EXPECT_FALSE(windowCanCopy());
        EXPECT_EQ(FramebufferVersion(), before);
    }
    EXPECT_TRUE(windowCanCopy());
    EXPECT_EQ(FramebufferVersion(), before + 1);
    EXPECT_EQ(GetPixel(15, 10), Yellow);
    EXPECT_EQ(GetPixel(15, 12), Yellow);
    Line(10, 14, 20, 14); // outside a batch each operation counts on its own
    EXPECT_EQ(FramebufferVersion(), before + 2);
}

TEST_F(Graphics, RectangleIsItsFourEdgesWithCornersInEitherOrder) {
    SetColor(Blue);
    Rectangle(30, 40, 10, 20);
    for (auto [x, y] :
         std::initializer_list<Point>{{10, 20}, {30, 20}, {10, 40}, {30, 40}, {20, 20}, {10, 30}})
        EXPECT_EQ(GetPixel(x, y), Blue) << x << "," << y;
    EXPECT_EQ(GetPixel(11, 21), Black);
    EXPECT_EQ(GetPixel(9, 20), Black);
    // The top and bottom rows take 21 pixels each, x 10 to 30; the sides add 19 rows each, y 21 to
    // 39, because the corners are already counted.
    EXPECT_EQ(Count(Blue), 2 * 21 + 2 * 19);
}

TEST_F(Graphics, BarFillsInclusiveWithoutOutlineWhateverTheCornerOrder) {
    SetColor(Red);
    SetFillStyle(SolidFill, Green);
    Bar(10, 20, 30, 40);
    std::vector<uint8_t> given = Screen();
    // Both corners belong to the bar, so 10 to 30 is 21 columns and 20 to 40 is 21 rows. Red is
    // the line colour, and its absence shows that no outline is drawn.
    EXPECT_EQ(Count(Green), 21 * 21);
    EXPECT_EQ(Count(Red), 0);
    // The three remaining ways to name the same two opposite corners; each must match the first
    // picture exactly.
    for (auto [x1, y1, x2, y2] :
         std::initializer_list<LineCase>{{30, 40, 10, 20}, {30, 20, 10, 40}, {10, 40, 30, 20}}) {
        ClearDevice();
        Bar(x1, y1, x2, y2);
        EXPECT_EQ(Screen(), given) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

TEST_F(Graphics, LightSlashesFillWithBothColoursInRisingDiagonals) {
    SetFillStyle(LtSlashFill, Blue);
    Bar(83, 193, 120, 213);
    int blue = 0, black = 0;
    for (int y = 193; y <= 213; ++y)
        for (int x = 83; x <= 120; ++x) {
            blue += GetPixel(x, y) == Blue;
            black += GetPixel(x, y) == Black;
            // The right column and top row are left out because their upper right neighbour lies
            // outside the bar.
            if (GetPixel(x, y) == Blue && x < 120 && y > 193) {
                EXPECT_EQ(GetPixel(x + 1, y - 1), Blue) << x << "," << y;
            }
        }
    EXPECT_GT(blue, 0);
    EXPECT_GT(black, blue); // light: mostly background
    // Columns 83 to 120 and rows 193 to 213 make 38 x 21 pixels, and each must be one of the two
    // colours.
    EXPECT_EQ(blue + black, 38 * 21);
}

TEST_F(Graphics, PixelsOffTheScreenAreNeitherWrittenNorRead) {
    // On a white screen a misplaced red write shows up in the count, and a read that strayed onto
    // a real pixel would give White instead of Black. Unchecked, (640, 0) would land on (0, 1).
    SetFillStyle(SolidFill, White);
    Bar(0, 0, 639, 479);
    uint64_t version = FramebufferVersion();
    for (auto [x, y] :
         std::initializer_list<Point>{{-1, 0}, {640, 0}, {0, -1}, {0, 480}, {-32768, 32767}}) {
        PutPixel(x, y, Red);
        EXPECT_EQ(GetPixel(x, y), Black);
    }
    EXPECT_EQ(Count(White), ScreenWidth * ScreenHeight);
    // A write that is dropped must not count as a change of the picture.
    EXPECT_EQ(FramebufferVersion(), version);
    // The last pixel of the screen guards against a bounds check that is one too strict.
    PutPixel(639, 479, Red);
    EXPECT_EQ(GetPixel(639, 479), Red);
    EXPECT_GT(FramebufferVersion(), version);
}

// Operations lying wholly off the screen, near it and far: none may touch a pixel, and in
// particular none may wrap into the next row.
const std::vector<std::function<void()>> OffScreenDrawings = {
    [] { Line(640, 0, 700, 479); },
    [] { Line(-1, -5, -100, 479); },
    [] { Line(-32768, -32768, -32768, 32767); },
    [] { Line(32767, -32768, -32768, -32768); },
    [] { Line(-32768, 32767, 32767, 32767); },
    [] { Bar(640, 0, 2000, 479); },
    [] { Bar(-32768, -32768, -1, 32767); },
    [] { Bar(0, 480, 32767, 32767); },
    [] { Rectangle(-32768, -32768, 32767, 32767); },
    [] { Circle(-100, 240, 99); },
    [] { Circle(739, 240, 99); },
    [] { Circle(32767, 32767, 1000); },
    [] { Circle(320, 240, 65535); },
    [] { FillEllipse(320, -201, 300, 200); },
    [] { FloodFill(-1, 5, White); },
    [] { FloodFill(640, 0, White); },
    [] { FloodFill(0, 480, White); },
    [] {
        SetTextStyle(SansSerifFont, HorizDir, 3);
        OutTextXY(-32768, 10, "WWWWWW");
    },
    [] {
        SetTextStyle(DefaultFont, HorizDir, 1);
        OutTextXY(640, 0, "WWWW");
    },
    [] {
        SetTextStyle(SansSerifFont, HorizDir, 1);
        // The text starts at the largest int16_t x, so the position of the next letter no longer
        // fits that type and must not wrap round onto the screen.
        OutTextXY(32767, 100, "WWWW");
    },
};

// Line and fill colours both differ from Black, so a single pixel from either breaks the count.
// The index in the message identifies the lambda, which has no name of its own.
TEST_F(Graphics, NothingIsDrawnForShapesOffTheScreen) {
    SetColor(White);
    SetFillStyle(SolidFill, Yellow);
    for (std::size_t i = 0; i < OffScreenDrawings.size(); ++i) {
        ClearDevice();
        OffScreenDrawings[i]();
        EXPECT_EQ(Count(Black), ScreenWidth * ScreenHeight) << "case " << i;
    }
}

TEST_F(Graphics, ShapesCrossingAnEdgeAreCutAtIt) {
    SetColor(White);
    SetFillStyle(SolidFill, Yellow);
    Bar(83, 193, 83 + 1745, 213); // the setup door's longest size bar
    // Of the requested columns only 83 to 639 remain, 557 of them, over 21 rows. Pixel (0, 194) is
    // where the first column past the edge would land if row 193 ran on into the next.
    EXPECT_EQ(Count(Yellow), (639 - 83 + 1) * 21);
    EXPECT_EQ(GetPixel(639, 213), Yellow);
    EXPECT_EQ(GetPixel(0, 194), Black);
    ClearDevice();
    Bar(-300, 140, 245, 470); // a door dragged off the left edge
    // Columns 0 to 245 and rows 140 to 470 remain. Column -1 of row 140 would wrap to (639, 139),
    // which is why that pixel is checked.
    EXPECT_EQ(Count(Yellow), 246 * 331);
    EXPECT_EQ(GetPixel(639, 139), Black);
    ClearDevice();
    Line(-300, 100, 939, 100);
    EXPECT_EQ(Count(White), ScreenWidth);
    ClearDevice();
    // The ends are 65535 apart on each axis, more than int16_t can hold, yet the cut line must
    // still pass exactly through each (k, k).
    Line(-32768, -32768, 32767, 32767); // the main diagonal of the whole plane
    EXPECT_EQ(Count(White), ScreenHeight);
    for (int16_t k = 0; k < ScreenHeight; ++k)
        EXPECT_EQ(GetPixel(k, k), White);
    ClearDevice();
    FillEllipse(320, 400, 310, 135); // the about screen's lower ellipse
    // The centre row 400 and radius 135 put the top at 265 and the bottom at 535, so the last
    // screen row still cuts through the fill.
    EXPECT_EQ(GetPixel(320, 479), Yellow);
    EXPECT_EQ(GetPixel(320, 265), White);
    EXPECT_EQ(GetPixel(320, 264), Black);
    // The screen is not cleared first, so the count also shows that the earlier ellipse's white
    // outline is painted over.
    FillEllipse(-32768, 0, 65535, 65535); // reaches to x = 32767: the screen lies inside it
    EXPECT_EQ(Count(Yellow), ScreenWidth * ScreenHeight);
}

TEST_F(Graphics, FloodFillStopsAtTheBorderColourOnlyAndNeverLeaksDiagonally) {
    SetColor(Red);
    Line(120, 90, 160, 190); // another colour crossing the region is filled over
    SetColor(Brown);
    Rectangle(100, 100, 200, 180);
    Line(100, 100, 200, 180); // an 8-connected diagonal splits the rectangle
    SetFillStyle(SolidFill, Green);
    // The seed lies in the upper right triangle. Pixels of the diagonal touch only at their
    // corners, so the fill may spread only up, down, left and right; a diagonal step would slip
    // through into the lower triangle.
    FloodFill(190, 110, Brown);
    EXPECT_EQ(GetPixel(190, 110), Green);
    EXPECT_EQ(GetPixel(128, 110), Green); // on the red line, above the diagonal
    EXPECT_EQ(GetPixel(152, 170), Red);   // the red line below the diagonal
    EXPECT_EQ(GetPixel(110, 170), Black); // below the diagonal
    EXPECT_EQ(GetPixel(200, 140), Brown);
    EXPECT_EQ(GetPixel(120, 90), Red); // outside the rectangle
    EXPECT_EQ(GetPixel(201, 110), Black);
    uint64_t version = FramebufferVersion();
    std::vector<uint8_t> before = Screen();
    // A seed on the border fills nothing, and the version must stay as it was too.
    FloodFill(100, 100, Brown); // seed on the border
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(FramebufferVersion(), version);
}

TEST_F(Graphics, FloodFillInTheBorderColourOrAPatternEndsAndStaysInside) {
    SetColor(Brown);
    Rectangle(10, 15, 28, 50);
    SetFillStyle(SolidFill, Brown);
    FloodFill(25, 20, Brown);
    // The outline and the filled inside together make one solid block, x 10 to 28 by y 15 to 50.
    EXPECT_EQ(Count(Brown), 19 * 36);
    ClearDevice();
    Rectangle(300, 200, 400, 300);
    // With a pattern, filled pixels may stay black, so their colour cannot tell the fill where it
    // has been; others take the border colour without being part of the border. The fill must
    // still come to an end.
    SetFillStyle(LtSlashFill, Brown);
    FloodFill(350, 250, Brown);
    int brown = 0, black = 0;
    for (int y = 201; y < 300; ++y)
        for (int x = 301; x < 400; ++x)
            (GetPixel(x, y) == Brown ? brown : black) += 1;
    EXPECT_GT(brown, 0);
    EXPECT_GT(black, 0);
    // The 101 x 101 outline has 2 * 101 + 2 * 99 pixels around a 99 x 99 inside. Brown anywhere
    // outside the rectangle would upset the sum.
    EXPECT_EQ(Count(Brown), brown + 2 * 101 + 2 * 99);
    ClearDevice();
    SetFillStyle(SolidFill, Cyan);
    // No pixel has the border colour, so the screen edges alone must stop the fill.
    FloodFill(0, 0, White); // the whole empty screen
    EXPECT_EQ(Count(Cyan), ScreenWidth * ScreenHeight);
}

struct EllipseCase {
    int16_t x, y;
    uint16_t rx, ry;
};

class Ellipses : public Graphics, public ::testing::WithParamInterface<EllipseCase> {};

// Cases with equal radii are also drawn with Circle. The others cover wide, flat and narrow
// shapes, and radius 1 is the smallest.
INSTANTIATE_TEST_SUITE_P(Sizes, Ellipses,
                         ::testing::Values(EllipseCase{85, 45, 5, 5}, EllipseCase{250, 50, 19, 19},
                                           EllipseCase{320, 240, 200, 200},
                                           EllipseCase{320, 240, 300, 200},
                                           EllipseCase{100, 300, 40, 7},
                                           EllipseCase{400, 300, 3, 60},
                                           EllipseCase{50, 50, 1, 1}));

// Pixels with (dx / (rx + 1))^2 + (dy / (ry + 1))^2 > 1 lie outside the outline.
bool BeyondOutline(int x, int y, const EllipseCase &c) {
    // Adding one to the radii gives the outline some room for rounding. With centre x 85 and
    // radius 5, x 91 on the centre row gives exactly 1 and is tolerated, while x 92 gives 49/36
    // and is beyond.
    double u = double(x - c.x) / (c.rx + 1), v = double(y - c.y) / (c.ry + 1);
    return u * u + v * v > 1.0;
}

TEST_P(Ellipses, CircleAndEllipseOutlinesAreClosedAndReachTheirRadii) {
    EllipseCase c = GetParam();
    SetColor(White);
    SetFillStyle(SolidFill, Magenta);
    FillEllipse(c.x, c.y, c.rx, c.ry);
    for (auto [x, y] : std::initializer_list<Point>{{int16_t(c.x - c.rx), c.y},
                                                    {int16_t(c.x + c.rx), c.y},
                                                    {c.x, int16_t(c.y - c.ry)},
                                                    {c.x, int16_t(c.y + c.ry)}})
        EXPECT_EQ(GetPixel(x, y), White) << x << "," << y;
    // At radius 1 the outline surrounds the centre so closely that the fill colour is not demanded
    // there.
    if (c.rx > 1 && c.ry > 1) {
        EXPECT_EQ(GetPixel(c.x, c.y), Magenta);
    }
    // Equal radii replace the filled ellipse with a bare circle, so the flood fill below tests the
    // outline from Circle; other cases keep the ellipse, whose magenta inside is filled over
    // because only White stops the fill.
    if (c.rx == c.ry) {
        ClearDevice();
        Circle(c.x, c.y, c.rx);
    }
    SetFillStyle(SolidFill, Green);
    // The fill is the test for gaps: through any opening in the outline, green would spread over
    // the black screen and be found by the loop below.
    FloodFill(c.x, c.y, White);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (BeyondOutline(x, y, c)) {
                // ASSERT ends the test at the first wrong pixel; a leak could otherwise print a
                // message for nearly the whole screen.
                ASSERT_EQ(GetPixel(int16_t(x), int16_t(y)), Black) << x << "," << y;
            }
}

} // namespace
