// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The two fonts' glyphs, embedded at build time from the system's font packages (the generated
// font_tables.cpp in the build tree defines them; nothing is read at run time).
#pragma once

#include <cstdint>

namespace fonts {

// The 8 x 8 bitmap font by 8-bit character code (code page 437), one byte a row from the top,
// the most significant bit leftmost.
extern const uint8_t Bitmap8x8[256][8];

// The stroked sans-serif font (Hershey Simplex Roman) for the codes FirstStroked to LastStroked.
// Coordinates are Hershey units, y downwards, the baseline at 9 and capitals from -12.
constexpr int FirstStroked = 32;
constexpr int LastStroked = 127;
constexpr int8_t PenUp = -128; // a point whose x is PenUp lifts the pen before the next point
constexpr int8_t StrokedBaseline = 9; // the row the letters stand on

struct StrokedGlyph {
    int8_t Left, Right; // the glyph's cell: it advances the pen by Right - Left
    uint16_t First;     // index of its first point in StrokePoints
    uint16_t Count;     // number of points, pen-ups included
};

extern const StrokedGlyph StrokedGlyphs[LastStroked - FirstStroked + 1];
extern const int8_t StrokePoints[][2];
// The highest and lowest y any glyph reaches: the top and bottom of the text cell.
extern const int8_t StrokedTop, StrokedBottom;

} // namespace fonts
