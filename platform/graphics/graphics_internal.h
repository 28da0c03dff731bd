// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Inside the graphics device: its state and the few clipped primitives every operation draws with.
// Callers hold the framebuffer mutex through a DrawScope.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/graphics/graphics.h"

namespace graphics {

struct Device {
    uint8_t (*Pixels)[ScreenWidth]; // the framebuffer, a global of its own so overruns show
    uint16_t Colour;
    uint16_t BkColour;
    uint16_t FillPattern;
    uint16_t FillColour;
    uint16_t Font;
    uint16_t Direction;
    uint16_t Size;
    bool ModeSet;
    bool Changed; // some pixel was written by the operation under way
};

Device &TheDevice();
std::atomic<uint64_t> &Version();

// Holds the framebuffer for one operation and counts a new version if the operation drew.
// Only a thread's outermost drawing locks: a DrawingBatch holds the lock for a run of
// operations, and each operation inside it then costs no lock of its own.
inline int &DrawingDepth() {
    thread_local int depth = 0;
    return depth;
}
inline void BeginDrawing() {
    if (DrawingDepth()++ == 0) {
        FramebufferMutex().lock();
        TheDevice().Changed = false;
    }
}
inline void EndDrawing() {
    if (--DrawingDepth() == 0) {
        if (TheDevice().Changed)
            Version().fetch_add(1, std::memory_order_release);
        FramebufferMutex().unlock();
    }
}

class DrawScope {
public:
    DrawScope() { BeginDrawing(); }
    ~DrawScope() { EndDrawing(); }
    DrawScope(const DrawScope &) = delete;
    DrawScope &operator=(const DrawScope &) = delete;
};

// Palette indices are four bits; a larger colour number wraps as on the card.
inline uint8_t Ink(uint16_t colour) { return uint8_t(colour & 15); }

// The one clip of a single pixel: off the screen nothing is written.
inline void PlotPixel(int32_t x, int32_t y, uint8_t colour) {
    if (uint32_t(x) >= uint32_t(ScreenWidth) || uint32_t(y) >= uint32_t(ScreenHeight))
        return;
    uint8_t &pixel = TheDevice().Pixels[y][x];
    if (pixel != colour) {
        pixel = colour;
        TheDevice().Changed = true;
    }
}

// An 8 x 8 fill pattern, one byte a row, most significant bit leftmost; a set bit takes the fill
// colour, a clear bit the background (index 0). Aligned to screen coordinates.
struct Pattern {
    uint8_t Rows[8];
};
const Pattern &SolidPattern();
const Pattern &FillStylePattern(); // the pattern of the current fill style

// The one clip of a horizontal run: pixels xa..xb (either order) of row y, in a pattern.
void FillSpan(int32_t y, int32_t xa, int32_t xb, const Pattern &pattern, uint8_t colour);
// A filled rectangle, corners in either order, inclusive.
void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Pattern &pattern,
              uint8_t colour);
// The one line routine: both end points, the same pixels whichever end comes first.
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);

} // namespace graphics
