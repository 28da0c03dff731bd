// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the suites of the bench's screens share (the results door, the test dispatch, the error
// panel): a fresh bench machine with drives A:, C: and D: and slots that hold figures from before,
// the exact pixels of a text, the pictures a run saves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "appstate/app_state.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/script.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/files/fault_plan.h"

namespace door_test {

namespace fs = std::filesystem;

inline constexpr int32_t Untouched[4] = {0, 1111, 2222, 3333};
inline constexpr int32_t UntouchedRandom = 4444;

// After a run the slots it wrote no longer hold the figures from before it; every other slot is
// 0, "Not tested" (the figures from before are no device's).
inline void ExpectSlotsWritten(const bool (&written)[5]) { // [1..3] SeqResults, [4] RandResult
    for (int slot = 1; slot <= 3; ++slot) {
        if (written[slot]) {
            EXPECT_NE(App.SeqResults[slot], Untouched[slot]) << slot;
        } else {
            EXPECT_EQ(App.SeqResults[slot], 0) << slot;
        }
    }
    if (written[4]) {
        EXPECT_NE(App.RandResult, UntouchedRandom);
    } else {
        EXPECT_EQ(App.RandResult, 0);
    }
}

// The pixels of colour in the text's box (left of clipRight) are exactly those that OutTextXY of
// that text there, in that colour and style, sets on an empty screen. The screen is put back.
inline void ExpectTextAt(int16_t x, int16_t y, std::string_view text, uint16_t colour,
                         uint16_t font, int clipRight = ScreenWidth) {
    const std::vector<uint8_t> screen(FramebufferPixels(),
                                      FramebufferPixels() + ScreenWidth * ScreenHeight);
    SetTextStyle(font, HorizDir, 1);
    const int width = TextWidth(text), height = TextHeight(text);
    ClearDevice();
    if (colour == Black) { // black text needs a ground of another colour
        SetFillStyle(SolidFill, White);
        Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    }
    SetColor(colour);
    OutTextXY(x, y, text);
    const std::vector<uint8_t> alone(FramebufferPixels(),
                                     FramebufferPixels() + ScreenWidth * ScreenHeight);
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        PutPixel(int16_t(i % ScreenWidth), int16_t(i / ScreenWidth), screen[i]);
    int inked = 0, differing = 0;
    for (int py = std::max(0, y - 2); py < std::min(ScreenHeight, y + height + 2); ++py)
        for (int px = std::max(0, x - 2); px < std::min(clipRight, x + width + 2); ++px) {
            const std::size_t i = std::size_t(py) * ScreenWidth + px;
            inked += alone[i] == colour;
            differing += (alone[i] == colour) != (screen[i] == colour);
        }
    EXPECT_GT(inked, 0) << "'" << text << "' draws nothing";
    EXPECT_EQ(differing, 0) << "'" << text << "' at (" << x << ", " << y << ")";
}

inline void SavePicture(const std::string &name) {
    if (const char *directory = std::getenv("KORVENA_PICTURES"))
        SaveFramebufferPng(std::string(directory) + "/" + name + ".png");
}

class DoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench_test::StartBenchMachine();
        std::copy(std::begin(Untouched), std::end(Untouched), App.SeqResults);
        App.RandResult = UntouchedRandom;
        headless::SetIdlePollLimit(100000);
        heapBefore = HeapUsed();
        root = drives.Make("doors");
        for (const char letter : {'a', 'c', 'd'})
            drives.Map(letter);
    }
    void TearDown() override {
        EXPECT_EQ(HeapUsed(), heapBefore) << "every test gives its block back";
        ClearFileFaults();
    }
    TemporaryDrives drives;
    fs::path root;
    uint32_t heapBefore = 0;
};

} // namespace door_test
