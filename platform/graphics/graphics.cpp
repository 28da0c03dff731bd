// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The graphics device: state, palette, mode, the clipped span and line primitives, and the simple
// operations built on them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/graphics_internal.h"

namespace graphics {
namespace {

uint8_t framebuffer[ScreenHeight][ScreenWidth];
Device device{framebuffer, 0, 0, 0, 0, 0, 0, 0, false, false};
std::atomic<uint64_t> version{0};
std::mutex framebufferMutex;

// Standard VGA palette of the 16-colour modes, 0xRRGGBB.
constexpr uint32_t VgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr Pattern EmptyPattern = {{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr Pattern Solid = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
// Light slashes: one-pixel lines rising to the right, four pixels apart.
constexpr Pattern LightSlashes = {{0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}};

void SetDefaults() {
    device.Colour = White;
    device.BkColour = Black;
    device.FillPattern = SolidFill;
    device.FillColour = White;
    device.Font = DefaultFont;
    device.Direction = HorizDir;
    device.Size = 1;
}

} // namespace

Device &TheDevice() { return device; }
std::atomic<uint64_t> &Version() { return version; }
const Pattern &SolidPattern() { return Solid; }

const Pattern &FillStylePattern() {
    switch (device.FillPattern) {
    case 0:
        return EmptyPattern;
    case LtSlashFill:
        return LightSlashes;
    default: // only solid and light slashes are ever asked for
        return Solid;
    }
}

void FillSpan(int32_t y, int32_t xa, int32_t xb, const Pattern &pattern, uint8_t colour) {
    if (uint32_t(y) >= uint32_t(ScreenHeight))
        return;
    if (xa > xb)
        std::swap(xa, xb);
    xa = std::max(xa, 0);
    xb = std::min(xb, ScreenWidth - 1);
    if (xa > xb)
        return;
    uint8_t *row = device.Pixels[y];
    uint8_t bits = pattern.Rows[y & 7];
    if (bits == 0xFF || bits == 0) {
        std::memset(row + xa, bits ? colour : 0, std::size_t(xb - xa + 1));
    } else {
        for (int32_t x = xa; x <= xb; ++x)
            row[x] = (bits >> (7 - (x & 7))) & 1 ? colour : 0;
    }
    device.Changed = true;
}

void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Pattern &pattern,
              uint8_t colour) {
    int32_t top = std::max(std::min(y1, y2), 0);
    int32_t bottom = std::min(std::max(y1, y2), ScreenHeight - 1);
    bool wholeRows = std::min(x1, x2) <= 0 && std::max(x1, x2) >= ScreenWidth - 1;
    bool plain = &pattern == &Solid || &pattern == &EmptyPattern;
    if (top <= bottom && wholeRows && plain) {
        // Whole rows in one colour are one block of the framebuffer.
        std::memset(device.Pixels[top], &pattern == &Solid ? colour : 0,
                    std::size_t(bottom - top + 1) * ScreenWidth);
        device.Changed = true;
        return;
    }
    for (int32_t y = top; y <= bottom; ++y)
        FillSpan(y, x1, x2, pattern, colour);
}

namespace {

// First step i >= 0 with floor((2 i minor + major) / (2 major)) >= offset, for offset > 0.
int64_t FirstStepReaching(int64_t offset, int64_t major, int64_t minor) {
    int64_t numerator = major * (2 * offset - 1), denominator = 2 * minor;
    return (numerator + denominator - 1) / denominator;
}

} // namespace

// Bresenham in closed form: along the major axis from the end with the smaller coordinate, the
// minor offset at step i is round(i * minor / major), ties away from the start. Starting from the
// canonical end makes the pixels independent of argument order; the closed form clips the steps
// to the screen on both axes before the walk, so the walk writes without further checks and a
// far-off line costs no more than an on-screen one.
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    int64_t dx = std::llabs(int64_t(x2) - x1);
    int64_t dy = std::llabs(int64_t(y2) - y1);
    if (dx == 0 && dy == 0) {
        PlotPixel(x1, y1, colour);
        return;
    }
    bool xMajor = dx >= dy;
    if (xMajor ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int64_t major = xMajor ? dx : dy;
    int64_t minor = xMajor ? dy : dx;
    int64_t a0 = xMajor ? x1 : y1;
    int64_t b0 = xMajor ? y1 : x1;
    bool minorUp = xMajor ? y2 >= y1 : x2 >= x1;
    int64_t majorLimit = xMajor ? ScreenWidth : ScreenHeight;
    int64_t minorLimit = xMajor ? ScreenHeight : ScreenWidth;

    // Steps whose major coordinate is on the screen.
    int64_t first = std::max<int64_t>(0, -a0);
    int64_t last = std::min<int64_t>(major, majorLimit - 1 - a0);
    // Steps whose minor offset keeps the minor coordinate on the screen: offset in [low, high].
    int64_t low = minorUp ? -b0 : b0 - (minorLimit - 1);
    int64_t high = minorUp ? minorLimit - 1 - b0 : b0;
    if (high < 0)
        return;
    if (low > 0) {
        if (minor == 0)
            return;
        first = std::max(first, FirstStepReaching(low, major, minor));
    }
    if (minor > 0)
        last = std::min(last, FirstStepReaching(high + 1, major, minor) - 1);
    if (first > last)
        return;

    int64_t numerator = 2 * first * minor + major;
    int64_t offset = numerator / (2 * major);
    int64_t remainder = numerator % (2 * major);
    int64_t a = a0 + first, b = b0 + (minorUp ? offset : -offset);
    std::ptrdiff_t majorStride = xMajor ? 1 : ScreenWidth;
    std::ptrdiff_t minorStride = (xMajor ? ScreenWidth : 1) * (minorUp ? 1 : -1);
    uint8_t *pixels = &device.Pixels[0][0];
    std::ptrdiff_t at = (xMajor ? b : a) * ScreenWidth + (xMajor ? a : b);
    for (int64_t i = first; i <= last; ++i) {
        pixels[at] = colour;
        at += majorStride;
        remainder += 2 * minor;
        if (remainder >= 2 * major) {
            remainder -= 2 * major;
            at += minorStride;
        }
    }
    device.Changed = true;
}

} // namespace graphics

using namespace graphics;

void InitGraph(int16_t &driver, int16_t &mode, std::string_view) {
    // The device is always there: VGA in its 640 x 480, 16-colour mode, from no file.
    DrawScope scope;
    driver = VGA;
    mode = VGAHi;
    SetDefaults();
    FillRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, EmptyPattern, 0);
    device.ModeSet = true;
}

void ResetGraphics() {
    DrawScope scope;
    SetDefaults();
    FillRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, EmptyPattern, 0);
    device.ModeSet = false;
}

bool GraphicsModeSet() { return device.ModeSet; }
void SetColor(uint16_t colour) { device.Colour = colour; }
uint16_t GetColor() { return device.Colour; }
// The background is palette index 0, whose colour never changes; the number is kept for show.
void SetBkColor(uint16_t colour) { device.BkColour = colour; }

void SetFillStyle(uint16_t pattern, uint16_t colour) {
    device.FillPattern = pattern;
    device.FillColour = colour;
}

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t size) {
    device.Font = font;
    device.Direction = direction;
    device.Size = size;
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawScope scope;
    DrawLine(x1, y1, x2, y2, Ink(device.Colour));
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawScope scope;
    uint8_t colour = Ink(device.Colour);
    DrawLine(x1, y1, x2, y1, colour);
    DrawLine(x2, y1, x2, y2, colour);
    DrawLine(x2, y2, x1, y2, colour);
    DrawLine(x1, y2, x1, y1, colour);
}

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawScope scope;
    FillRect(x1, y1, x2, y2, FillStylePattern(), Ink(device.FillColour));
}

// The program is the only writer of the framebuffer, so its own reads need no lock.
uint16_t GetPixel(int16_t x, int16_t y) {
    if (uint16_t(x) >= ScreenWidth || uint16_t(y) >= ScreenHeight)
        return 0;
    return device.Pixels[y][x];
}

void PutPixel(int16_t x, int16_t y, uint16_t colour) {
    DrawScope scope;
    PlotPixel(x, y, Ink(colour));
}

void ClearDevice() {
    DrawScope scope;
    FillRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, EmptyPattern, 0);
}

// The viewport is always the whole screen.
void ClearViewPort() { ClearDevice(); }

const uint8_t *FramebufferPixels() { return &device.Pixels[0][0]; }
std::mutex &FramebufferMutex() { return framebufferMutex; }

DrawingBatch::DrawingBatch() { BeginDrawing(); }
DrawingBatch::~DrawingBatch() { EndDrawing(); }
uint64_t FramebufferVersion() { return version.load(std::memory_order_acquire); }
uint32_t PaletteRgb(uint8_t index) { return VgaPalette[index & 15]; }
