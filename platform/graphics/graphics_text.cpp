// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Text of the graphics device: the 8 x 8 bitmap font, scaled by whole pixels, and the stroked
// sans-serif drawn as one-pixel lines. Text is placed by the top-left corner of its cell.
#include <algorithm>
#include <cmath>

#include "platform/graphics/fonts/font_tables.h"
#include "platform/graphics/graphics_internal.h"

namespace graphics {
namespace {

constexpr int MaxSize = 10;

// Pixels per Hershey unit by text size, down and across. Size 1: the about screen's lines stand
// as little as 14 rows apart, so a line from the dot of an i (-13) to the descenders (16) gets 13
// rows and one stays clear: capitals of 10 rows, x-height 7, descenders 3. It is drawn a little
// wider than high, which keeps one-pixel strokes apart at that height and lets the about lines
// reach across their ellipse. Size 3, used only on the about screen: its title must clear the
// size-1 word 17 rows below it, and its credit line's descenders the size-1 line 26 rows below;
// at full width the title keeps its span.
constexpr double StrokedScale[MaxSize + 1] = {0, 0.42, 0.6, 0.8, 1.0, 1.3, 1.6, 2.0, 2.4, 2.8, 3.3};
constexpr double StrokedWidthScale[MaxSize + 1] = {0,    0.5, 0.75, 1.0, 1.2, 1.56,
                                                   1.92, 2.4, 2.9,  3.4, 4.0};

int Size() { return std::clamp<int>(TheDevice().Size, 1, MaxSize); }
bool Stroked() { return TheDevice().Font == SansSerifFont; }

// The row, below the top of the cell, on which the stroked letters stand. Rows are rounded from it,
// so capitals, x-height and descenders each come out as their own height rounded.
int32_t BaselineRow() {
    return int32_t(
        std::lround((fonts::StrokedBaseline - fonts::StrokedTop) * StrokedScale[Size()]));
}

const fonts::StrokedGlyph *GlyphOf(char c) {
    auto code = static_cast<unsigned char>(c);
    if (code < fonts::FirstStroked || code > fonts::LastStroked)
        return nullptr;
    return &fonts::StrokedGlyphs[code - fonts::FirstStroked];
}

// Characters the stroked font lacks advance like a blank.
double Advance(char c) {
    const fonts::StrokedGlyph *glyph = GlyphOf(c);
    if (!glyph)
        glyph = GlyphOf(' ');
    return glyph->Right - glyph->Left;
}

void DrawBitmapText(int32_t x, int32_t y, std::string_view text, uint8_t ink) {
    int32_t size = Size();
    for (char c : text) {
        const uint8_t *rows = fonts::Bitmap8x8[static_cast<unsigned char>(c)];
        for (int32_t row = 0; row < 8; ++row) {
            for (int32_t bit = 0; bit < 8;) {
                if (!((rows[row] << bit) & 0x80)) {
                    ++bit;
                    continue;
                }
                int32_t runStart = bit;
                while (bit < 8 && ((rows[row] << bit) & 0x80))
                    ++bit;
                for (int32_t k = 0; k < size; ++k)
                    FillSpan(y + row * size + k, x + runStart * size, x + bit * size - 1,
                             SolidPattern(), ink);
            }
        }
        x += 8 * size;
    }
}

void DrawStrokedText(int32_t x, int32_t y, std::string_view text, uint8_t ink) {
    double scale = StrokedScale[Size()];
    double widthScale = StrokedWidthScale[Size()];
    int32_t baseline = y + BaselineRow();
    double pen = 0;
    for (char c : text) {
        const fonts::StrokedGlyph *glyph = GlyphOf(c);
        if (glyph) {
            bool down = false;
            int32_t lastX = 0, lastY = 0;
            for (uint16_t k = 0; k < glyph->Count; ++k) {
                const int8_t *point = fonts::StrokePoints[glyph->First + k];
                if (point[0] == fonts::PenUp) {
                    down = false;
                    continue;
                }
                auto px = int32_t(std::lround(x + pen + (point[0] - glyph->Left) * widthScale));
                auto py =
                    baseline + int32_t(std::lround((point[1] - fonts::StrokedBaseline) * scale));
                if (down)
                    DrawLine(lastX, lastY, px, py, ink);
                lastX = px;
                lastY = py;
                down = true;
            }
        }
        pen += Advance(c) * widthScale;
    }
}

} // namespace
} // namespace graphics

using namespace graphics;

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
    DrawScope scope;
    uint8_t ink = Ink(TheDevice().Colour);
    if (Stroked())
        DrawStrokedText(x, y, text, ink);
    else
        DrawBitmapText(x, y, text, ink);
}

int TextWidth(std::string_view text) {
    if (!Stroked())
        return int(8 * Size() * text.size());
    double width = 0;
    for (char c : text)
        width += Advance(c);
    return int(std::lround(width * StrokedWidthScale[Size()]));
}

int TextHeight(std::string_view) {
    if (!Stroked())
        return 8 * Size();
    return BaselineRow() +
           int(std::lround((fonts::StrokedBottom - fonts::StrokedBaseline) *
                           StrokedScale[Size()])) +
           1;
}
