// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Circles, ellipses and the flood fill of the graphics device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/graphics_internal.h"

namespace graphics {
namespace {

// Half the width of row dy of an ellipse with radii rx, ry: the largest x with
// (x / (rx + 1/2))^2 + (dy / (ry + 1/2))^2 <= 1, or -1 beyond the ellipse. The half-pixel margin
// gives a circle of radius r the pixels of the classic midpoint circle.
int32_t HalfWidth(int64_t dy, int64_t rx, int64_t ry) {
    if (dy < -ry || dy > ry)
        return -1;
    __int128 a = 2 * rx + 1, b = 2 * ry + 1;
    auto inside = [&](int64_t x) {
        return 4 * (__int128(x) * x) * b * b + 4 * (__int128(dy) * dy) * a * a <= a * a * b * b;
    };
    double t = 2.0 * double(dy) / double(b);
    auto w = int64_t((double(rx) + 0.5) * std::sqrt(std::max(0.0, 1.0 - t * t)));
    while (inside(w + 1))
        ++w;
    while (w > 0 && !inside(w))
        --w;
    return int32_t(w);
}

// The outline is the part of the filled ellipse that touches the outside through a side (not a
// corner): any 4-connected path from inside to outside crosses it, so a flood fill from inside
// stays in, and the outline is one pixel thin.
void DrawEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, bool fill) {
    Device &device = TheDevice();
    uint8_t ink = Ink(device.Colour);
    int32_t top = std::max<int32_t>(cy - ry, 0);
    int32_t bottom = std::min<int32_t>(cy + ry, ScreenHeight - 1);
    for (int32_t y = top; y <= bottom; ++y) {
        int64_t dy = y - cy;
        int32_t w = HalfWidth(dy, rx, ry);
        int32_t inner = std::min(HalfWidth(dy - 1, rx, ry), HalfWidth(dy + 1, rx, ry));
        int32_t start = std::min(inner + 1, w);
        FillSpan(y, cx - w, cx - start, SolidPattern(), ink);
        FillSpan(y, cx + start, cx + w, SolidPattern(), ink);
        if (fill && start > 0)
            FillSpan(y, cx - start + 1, cx + start - 1, FillStylePattern(), Ink(device.FillColour));
    }
}

} // namespace
} // namespace graphics

using namespace graphics;

void Circle(int16_t x, int16_t y, uint16_t radius) {
    DrawScope scope;
    DrawEllipse(x, y, radius, radius, false);
}

void FillEllipse(int16_t x, int16_t y, uint16_t xRadius, uint16_t yRadius) {
    DrawScope scope;
    DrawEllipse(x, y, xRadius, yRadius, true);
}

// Scanline fill over the pixels 4-connected to the seed that are not of the border colour. The
// region is judged on the colours before the fill and filled pixels are tracked apart from their
// colour, so a fill colour equal to the border or a patterned fill can neither stop nor loop it.
void FloodFill(int16_t x, int16_t y, uint16_t border) {
    if (uint16_t(x) >= ScreenWidth || uint16_t(y) >= ScreenHeight)
        return;
    DrawScope scope;
    Device &device = TheDevice();
    if (device.Pixels[y][x] == border)
        return;
    // Open: not of the border colour and not filled yet.
    static std::vector<uint8_t> open(ScreenWidth * ScreenHeight);
    static std::vector<std::pair<int16_t, int16_t>> seeds;
    // Rows of the open map are made when the fill first reaches them, so a small fill (the
    // pointer's arrow, every pass) costs a few rows, not the whole screen.
    static bool rowReady[ScreenHeight];
    std::fill(std::begin(rowReady), std::end(rowReady), false);
    const uint8_t *pixels = &device.Pixels[0][0];
    auto openRow = [&](int32_t rowIndex) {
        uint8_t *row = &open[std::size_t(rowIndex) * ScreenWidth];
        if (!rowReady[rowIndex]) {
            const uint8_t *source = pixels + std::size_t(rowIndex) * ScreenWidth;
            for (int32_t k = 0; k < ScreenWidth; ++k)
                row[k] = source[k] != border;
            rowReady[rowIndex] = true;
        }
        return row;
    };
    seeds.clear();
    const Pattern &pattern = FillStylePattern();
    uint8_t ink = Ink(device.FillColour);
    // Runs of open pixels are found with memchr and memrchr: a full-screen fill is mostly scans.
    auto find = [](const uint8_t *from, const uint8_t *end, int value) {
        auto *at = static_cast<const uint8_t *>(std::memchr(from, value, std::size_t(end - from)));
        return at ? at : end;
    };
    seeds.emplace_back(x, y);
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        uint8_t *row = openRow(sy);
        if (!row[sx])
            continue;
        auto *before = static_cast<uint8_t *>(memrchr(row, 0, std::size_t(sx)));
        int32_t left = before ? int32_t(before - row) + 1 : 0;
        int32_t right = int32_t(find(row + sx, row + ScreenWidth, 0) - row) - 1;
        std::memset(row + left, 0, std::size_t(right - left + 1));
        FillSpan(sy, left, right, pattern, ink);
        for (int32_t ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= ScreenHeight)
                continue;
            const uint8_t *next = openRow(ny);
            const uint8_t *end = next + right + 1;
            for (const uint8_t *at = find(next + left, end, 1); at < end;
                 at = find(find(at, end, 0), end, 1))
                seeds.emplace_back(int16_t(at - next), int16_t(ny));
        }
    }
}
