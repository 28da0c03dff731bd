// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the picture lies in a window's output, the pointer's way between the two, and the
// picture drawn there from its palette indices.
#include <gtest/gtest.h>

#include <cstdlib>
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

// The whole picture at scale 2: every output pixel shows the picture pixel it lies in, and the
// border around the picture is left to the back end.
TEST(ScalePicture, TheWholePictureAtScale2InALetterbox) {
    std::vector<uint8_t> picture = BlackPicture();
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            picture[std::size_t(y) * ScreenWidth + x] = uint8_t((x / 7 + y / 5) % 16);
    Output output(1920, 1080); // picture at (320, 60)
    EXPECT_EQ(Corners(output.Draw(picture, {0, 0, ScreenWidth, ScreenHeight})),
              (std::vector<int>{320, 60, 1280, 960}));
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const bool inPicture = x >= 320 && x < 1600 && y >= 60 && y < 1020;
            const uint32_t expected =
                inPicture
                    ? Colours[picture[std::size_t((y - 60) / 2) * ScreenWidth + (x - 320) / 2]]
                    : Untouched;
            ASSERT_EQ(output.At(x, y), expected) << x << "," << y;
        }
}

// In an output too small for the picture, every other pixel of it is shown at half size.
TEST(ScalePicture, ShrunkToHalfInATooSmallOutput) {
    std::vector<uint8_t> picture = BlackPicture();
    picture[100 * ScreenWidth + 200] = White;
    picture[101 * ScreenWidth + 201] = Red; // falls between the output's pixels
    Output output(320, 240);
    EXPECT_EQ(Corners(output.Draw(picture, {200, 100, 2, 2})), (std::vector<int>{100, 50, 1, 1}));
    EXPECT_EQ(output.At(100, 50), Colours[White]);
    EXPECT_EQ(output.At(101, 50), Untouched);
    EXPECT_EQ(output.At(100, 51), Untouched);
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
