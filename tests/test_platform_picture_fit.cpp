// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the picture lies in a window's output, the pointer's way between the two, and the
// picture drawn there from its palette indices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/backend.h"

namespace {

using machine::PictureFit;
using machine::PixelRect;

std::vector<int> Corners(const PixelRect &rect) {
    return {rect.X, rect.Y, rect.Width, rect.Height};
}

struct FitCase {
    const char *Name;
    int OutputWidth, OutputHeight;
    PixelRect Picture;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, TheLargestWholeScaleCentredOrShrunkAtFourToThree) {
    const FitCase &c = GetParam();
    EXPECT_EQ(Corners(machine::FitPicture(c.OutputWidth, c.OutputHeight).Picture),
              Corners(c.Picture));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Fit,
    ::testing::Values(FitCase{"Window", 640, 480, {0, 0, 640, 480}},
                      FitCase{"WindowAtScale2", 1280, 960, {0, 0, 1280, 960}},
                      FitCase{"WiderThanTall", 1920, 1080, {320, 60, 1280, 960}},
                      FitCase{"TallerThanWide", 1280, 1024, {0, 32, 1280, 960}},
                      FitCase{"JustOverOnce", 700, 500, {30, 10, 640, 480}},
                      FitCase{"Resized1000x700", 1000, 700, {180, 110, 640, 480}},
                      FitCase{"Resized1300x1000", 1300, 1000, {10, 20, 1280, 960}},
                      FitCase{"Screen4K", 3840, 2160, {640, 120, 2560, 1920}},
                      FitCase{"TooSmall", 320, 240, {0, 0, 320, 240}},
                      FitCase{"TooSmallAndWide", 400, 240, {40, 0, 320, 240}},
                      FitCase{"Nothing", 0, 0, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return info.param.Name; });

// The cursor warp puts the host cursor on the output pixel that the pointer reads back as the
// same picture pixel, at every scale and in the letterbox.
TEST(PictureFit, AWarpedCursorReadsBackAsTheSamePixel) {
    for (const auto &[width, height] : std::vector<std::pair<int, int>>{{640, 480},
                                                                        {1280, 960},
                                                                        {1920, 1080},
                                                                        {2000, 1500},
                                                                        {1000, 700},
                                                                        {1300, 1000},
                                                                        {700, 1000}}) {
        const PictureFit fit = machine::FitPicture(width, height);
        for (int x = 0; x < ScreenWidth; ++x)
            ASSERT_EQ(fit.ScreenX(fit.OutputX(x)), x) << width << "x" << height << " x " << x;
        for (int y = 0; y < ScreenHeight; ++y)
            ASSERT_EQ(fit.ScreenY(fit.OutputY(y)), y) << width << "x" << height << " y " << y;
    }
    const PictureFit fit = machine::FitPicture(1920, 1080); // picture at (320, 60), scale 2
    EXPECT_EQ(fit.ScreenX(320 + 2 * 100 + 1), 100);
    EXPECT_EQ(fit.ScreenY(60 + 2 * 200), 200);
    EXPECT_LT(fit.ScreenX(100), 0); // in the black border: beyond the edge, clamped by the device
    EXPECT_GE(fit.ScreenY(1079), ScreenHeight);

    // Shrunk, two picture pixels share an output pixel: the nearer one is read back.
    const PictureFit half = machine::FitPicture(320, 240);
    for (int x = 0; x < ScreenWidth; ++x)
        ASSERT_LE(std::abs(half.ScreenX(half.OutputX(x)) - x), 1) << x;
}

struct PointerCase {
    const char *Name;
    int Width, Height; // the window's output
    int HostX, HostY;  // the host pointer in it
    int X, Y;          // the picture's pixel under it
};

class Pointer : public ::testing::TestWithParam<PointerCase> {};

// A window resized to any size: the host pointer lands on the picture's pixel under it, at a
// whole scale with black around (offset and scale taken off), or shrunk below 640 x 480.
TEST_P(Pointer, AHostPositionMapsToThePicturesPixelUnderIt) {
    const PointerCase &c = GetParam();
    const PictureFit fit = machine::FitPicture(c.Width, c.Height);
    EXPECT_EQ((std::vector<int>{fit.ScreenX(c.HostX), fit.ScreenY(c.HostY)}),
              (std::vector<int>{c.X, c.Y}));
}

INSTANTIATE_TEST_SUITE_P(
    WindowSizes, Pointer,
    ::testing::Values(
        // The hard-disk icon's point (170, 50) at scale 1, the picture at (180, 110).
        PointerCase{"Scale1Centred", 1000, 700, 180 + 170, 110 + 50, 170, 50},
        PointerCase{"Scale1FirstPixel", 1000, 700, 180, 110, 0, 0},
        PointerCase{"Scale1LastPixel", 1000, 700, 180 + 639, 110 + 479, 639, 479},
        PointerCase{"Scale1LeftOfThePicture", 1000, 700, 179, 110, -1, 0},
        // At scale 2 (the picture at (10, 20)) each of the four output pixels of a square.
        PointerCase{"Scale2", 1300, 1000, 10 + 340, 20 + 100, 170, 50},
        PointerCase{"Scale2SameSquare", 1300, 1000, 10 + 341, 20 + 101, 170, 50},
        PointerCase{"Scale2NextSquare", 1300, 1000, 10 + 342, 20 + 101, 171, 50},
        PointerCase{"Scale2LastPixel", 1300, 1000, 10 + 1279, 20 + 959, 639, 479},
        // Taller than wide: the picture at (30, 260).
        PointerCase{"Scale1Tall", 700, 1000, 30 + 170, 260 + 50, 170, 50},
        // Shrunk to 3/4: 128 * 4/3 = 170.7 and 38 * 4/3 = 50.7.
        PointerCase{"ShrunkThreeQuarters", 480, 360, 128, 38, 170, 50},
        // Shrunk to 400 x 300 at (100, 0) in a wide window: 107 * 1.6 = 171.2, 32 * 1.6 = 51.2.
        PointerCase{"ShrunkInAWideWindow", 600, 300, 100 + 107, 32, 171, 51}),
    [](const ::testing::TestParamInfo<PointerCase> &info) { return info.param.Name; });

constexpr uint32_t Untouched = 0xDEADBEEF;
// An output's values for the 16 palette indices: distinct and unlike Untouched.
constexpr uint32_t Colours[16] = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107,
                                  0x108, 0x109, 0x10A, 0x10B, 0x10C, 0x10D, 0x10E, 0x10F};

struct Output {
    int Width, Height;
    std::vector<uint32_t> Pixels;
    Output(int width, int height)
        : Width(width), Height(height), Pixels(std::size_t(width) * height, Untouched) {}
    uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
    PixelRect Draw(const std::vector<uint8_t> &picture, const PixelRect &changed) {
        return machine::ScalePicture(picture.data(), changed, machine::FitPicture(Width, Height),
                                     Colours, Pixels.data(), std::size_t(Width));
    }
};

std::vector<uint8_t> BlackPicture() {
    return std::vector<uint8_t>(std::size_t(ScreenWidth) * ScreenHeight, Black);
}

// At scale 3 in a letterboxed output, a changed picture pixel becomes a 3 x 3 square of its
// colour; nothing outside the changed rectangle is written.
TEST(ScalePicture, AChangedPixelBecomesAWholeSquareAndNothingElseIsWritten) {
    std::vector<uint8_t> picture = BlackPicture();
    picture[20 * ScreenWidth + 10] = Red;
    picture[20 * ScreenWidth + 11] = Yellow; // beside it, outside the changed rectangle
    Output output(2000, 1500);               // scale 3: picture at (40, 30)
    EXPECT_EQ(Corners(output.Draw(picture, {10, 20, 1, 1})),
              (std::vector<int>{40 + 30, 30 + 60, 3, 3}));
    for (int y = 85; y < 100; ++y)
        for (int x = 65; x < 80; ++x) {
            const bool inside = x >= 70 && x < 73 && y >= 90 && y < 93;
            ASSERT_EQ(output.At(x, y), inside ? Colours[Red] : Untouched) << x << "," << y;
        }
}

// The whole picture at scale 1 and 2: every output pixel shows the picture pixel it lies in, and
// the border around the picture is left to the back end.
TEST(ScalePicture, TheWholePictureAtScales1And2InALetterbox) {
    std::vector<uint8_t> picture = BlackPicture();
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            picture[std::size_t(y) * ScreenWidth + x] = uint8_t((x / 7 + y / 5 + x * y) % 16);
    struct Case {
        int Width, Height, Scale, X, Y;
    };
    for (const Case &c :
         {Case{640, 480, 1, 0, 0}, Case{700, 500, 1, 30, 10}, Case{1920, 1080, 2, 320, 60}}) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        Output output(c.Width, c.Height);
        EXPECT_EQ(Corners(output.Draw(picture, {0, 0, ScreenWidth, ScreenHeight})),
                  (std::vector<int>{c.X, c.Y, ScreenWidth * c.Scale, ScreenHeight * c.Scale}));
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x) {
                const int px = x - c.X, py = y - c.Y;
                const bool inPicture =
                    px >= 0 && px < ScreenWidth * c.Scale && py >= 0 && py < ScreenHeight * c.Scale;
                const uint32_t expected =
                    inPicture
                        ? Colours[picture[std::size_t(py / c.Scale) * ScreenWidth + px / c.Scale]]
                        : Untouched;
                ASSERT_EQ(output.At(x, y), expected) << x << "," << y;
            }
    }
}

// Shrunk, the output's values are colours: ARGB8888 as SDL maps the palette, the alpha byte set.
uint32_t Argb(uint8_t index) { return 0xFF000000u | PaletteRgb(index); }

// A colour made of the given parts of palette colours (the parts add up to 1), each channel
// rounded to the nearest.
uint32_t Blend(std::initializer_list<std::pair<double, uint8_t>> parts) {
    uint32_t value = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        double channel = 0;
        for (const auto &[part, index] : parts)
            channel += part * double((PaletteRgb(index) >> shift) & 0xFF);
        value |= uint32_t(channel + 0.5) << shift;
    }
    return value;
}

struct ShrunkOutput : Output {
    uint32_t Argbs[16] = {};
    ShrunkOutput(int width, int height) : Output(width, height) {
        for (uint8_t index = 0; index < 16; ++index)
            Argbs[index] = Argb(index);
    }
    PixelRect Draw(const std::vector<uint8_t> &picture, const PixelRect &changed) {
        return machine::ScalePicture(picture.data(), changed, machine::FitPicture(Width, Height),
                                     Argbs, Pixels.data(), std::size_t(Width));
    }
};

// The main screen's red border, one pixel wide on dark grey, shrunk to 480 x 360: each window
// pixel covers 4/3 x 4/3 picture pixels, so the edge rows and columns are 3/4 red, the corners
// 15/16, and the inside stays dark grey. Drawn whole and drawn as the border's four changed
// lines, the same.
TEST(ScalePicture, AOnePixelBorderShrunkToThreeQuartersStaysAsABlend) {
    std::vector<uint8_t> picture(std::size_t(ScreenWidth) * ScreenHeight, DarkGray);
    for (int x = 0; x < ScreenWidth; ++x)
        picture[x] = picture[std::size_t(ScreenHeight - 1) * ScreenWidth + x] = Red;
    for (int y = 0; y < ScreenHeight; ++y)
        picture[std::size_t(y) * ScreenWidth] =
            picture[std::size_t(y) * ScreenWidth + ScreenWidth - 1] = Red;
    const uint32_t edge = Blend({{0.75, Red}, {0.25, DarkGray}});
    const uint32_t corner = Blend({{15.0 / 16, Red}, {1.0 / 16, DarkGray}});
    const std::vector<std::vector<PixelRect>> drawings = {
        {{0, 0, ScreenWidth, ScreenHeight}},
        {{0, 0, ScreenWidth, 1}, {0, 479, ScreenWidth, 1}, {0, 0, 1, 480}, {639, 0, 1, 480}},
    };
    for (const std::vector<PixelRect> &rects : drawings) {
        ShrunkOutput output(480, 360);
        for (const PixelRect &rect : rects)
            output.Draw(picture, rect);
        for (const auto &[x, y] :
             std::vector<std::pair<int, int>>{{0, 0}, {479, 0}, {0, 359}, {479, 359}})
            EXPECT_EQ(output.At(x, y), corner) << "corner " << x << "," << y;
        for (int x = 1; x < 479; ++x) {
            ASSERT_EQ(output.At(x, 0), edge) << "top, " << x;
            ASSERT_EQ(output.At(x, 359), edge) << "bottom, " << x;
        }
        for (int y = 1; y < 359; ++y) {
            ASSERT_EQ(output.At(0, y), edge) << "left, " << y;
            ASSERT_EQ(output.At(479, y), edge) << "right, " << y;
        }
        if (rects.size() == 1) {
            EXPECT_EQ(output.At(240, 180), Argb(DarkGray)) << "inside";
        }
    }
}

// A one-pixel line at any column keeps its whole weight shrunk: the window pixels it falls on
// hold, together, 3/4 of its red at 480 x 360 (two of them at most, each rounded), none the
// whole of it.
TEST(ScalePicture, ALineOnePixelWideIsNeverDroppedShrunk) {
    for (int x = 0; x < ScreenWidth; ++x) {
        std::vector<uint8_t> picture = BlackPicture();
        for (int y = 0; y < ScreenHeight; ++y)
            picture[std::size_t(y) * ScreenWidth + x] = Red;
        ShrunkOutput output(480, 360);
        const PixelRect drawn = output.Draw(picture, {x, 200, 1, 1});
        ASSERT_GE(drawn.Width, 1) << x;
        double red = 0;
        for (int column = drawn.X; column < drawn.X + drawn.Width; ++column) {
            const uint32_t got = (output.At(column, drawn.Y) >> 16) & 0xFF;
            ASSERT_LT(got, 0xAAu) << "column " << x << " shown as a whole pixel at " << column;
            red += got;
        }
        ASSERT_NEAR(red, 0.75 * 0xAA, 1.0) << "column " << x;
    }
}

// In an output too small for the picture, each output pixel at half size is the average of the
// four picture pixels it covers; a change draws the output pixels that cover it and no other.
TEST(ScalePicture, ShrunkToHalfEachPixelIsTheAverageOfFour) {
    std::vector<uint8_t> picture = BlackPicture();
    picture[100 * ScreenWidth + 200] = White;
    picture[101 * ScreenWidth + 201] = Red;
    ShrunkOutput output(320, 240);
    EXPECT_EQ(Corners(output.Draw(picture, {201, 101, 1, 1})), (std::vector<int>{100, 50, 1, 1}));
    EXPECT_EQ(output.At(100, 50), Blend({{0.25, White}, {0.25, Red}, {0.5, Black}}));
    EXPECT_EQ(output.At(101, 50), Untouched);
    EXPECT_EQ(output.At(100, 51), Untouched);
    EXPECT_EQ(Corners(output.Draw(picture, {199, 99, 3, 3})), (std::vector<int>{99, 49, 2, 2}));
    EXPECT_EQ(output.At(99, 49), Argb(Black));
}

TEST(ScalePicture, ARectangleBeyondThePictureIsCutToIt) {
    std::vector<uint8_t> picture = BlackPicture();
    picture[479 * ScreenWidth + 639] = LightCyan;
    Output output(640, 480);
    EXPECT_EQ(Corners(output.Draw(picture, {630, 470, 100, 100})),
              (std::vector<int>{630, 470, 10, 10}));
    EXPECT_EQ(output.At(639, 479), Colours[LightCyan]);
    EXPECT_EQ(Corners(output.Draw(picture, {700, 10, 5, 5})), (std::vector<int>{0, 0, 0, 0}));
}

} // namespace
