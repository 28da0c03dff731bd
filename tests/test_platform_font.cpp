// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Text of the graphics device: placement, size and glyphs of the 8 x 8 font and the stroked font.
#include <gtest/gtest.h>

#include <string>

#include "graphics_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"

namespace {

struct Extent {
    int left = ScreenWidth, top = ScreenHeight, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// Where pixels of the colour lie.
Extent Lit(uint16_t colour) {
    Extent e;
    for (int16_t y = 0; y < ScreenHeight; ++y)
        for (int16_t x = 0; x < ScreenWidth; ++x)
            if (GetPixel(x, y) == colour) {
                e.left = std::min<int>(e.left, x);
                e.right = std::max<int>(e.right, x);
                e.top = std::min<int>(e.top, y);
                e.bottom = std::max<int>(e.bottom, y);
            }
    return e;
}

std::string Printable() {
    std::string text;
    for (char c = ' '; c <= '~'; ++c)
        text += c;
    return text;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        StartGraphicsMachine();
        SetColor(Yellow);
    }
};

struct StyleCase {
    uint16_t font, size;
    int firstRows; // the tallest glyphs reach this close to the top
};

class TextStyles : public Text, public ::testing::WithParamInterface<StyleCase> {};

INSTANTIATE_TEST_SUITE_P(BothFonts, TextStyles,
                         ::testing::Values(StyleCase{DefaultFont, 1, 1},
                                           StyleCase{DefaultFont, 3, 3},
                                           StyleCase{SansSerifFont, 1, 1},
                                           StyleCase{SansSerifFont, 3, 1}));

TEST_P(TextStyles, TextHangsFromItsTopLeftCornerWithinItsMeasuredCell) {
    StyleCase c = GetParam();
    SetTextStyle(c.font, HorizDir, c.size);
    const std::string text = "[Whg|y]";
    OutTextXY(100, 200, text);
    Extent e = Lit(Yellow);
    ASSERT_FALSE(e.Empty());
    EXPECT_GE(e.left, 100);
    EXPECT_GE(e.top, 200);
    EXPECT_LT(e.top, 200 + c.firstRows);
    EXPECT_LT(e.left, 100 + 4 * c.size);
    EXPECT_LT(e.right, 100 + TextWidth(text));
    EXPECT_LT(e.bottom, 200 + TextHeight(text));
    EXPECT_GT(e.right, 100 + TextWidth(text) - 8 * int(c.size));
}

TEST_F(Text, StrokedTextAtSizeOneSitsInA25PixelStripForEveryPrintableCharacter) {
    SetTextStyle(SansSerifFont, HorizDir, 1);
    std::string all = Printable();
    EXPECT_LE(TextHeight(all), 25);
    for (std::size_t at = 0; at < all.size(); at += 24) {
        ClearDevice();
        OutTextXY(10, 80, all.substr(at, 24));
        Extent e = Lit(Yellow);
        EXPECT_GE(e.top, 80) << all.substr(at, 24);
        EXPECT_LE(e.bottom, 104) << all.substr(at, 24);
        EXPECT_GE(e.left, 10);
        EXPECT_LT(e.right, ScreenWidth - 1); // 24 characters fit across the status line
    }
    // Door titles start 3 pixels down a strip of 25 rows and keep inside it.
    ClearDevice();
    OutTextXY(43, 143, all);
    EXPECT_LE(Lit(Yellow).bottom, 140 + 24);
}

int CapitalHeight(uint16_t size) {
    ClearDevice();
    SetTextStyle(SansSerifFont, HorizDir, size);
    OutTextXY(10, 10, "H");
    Extent e = Lit(Yellow);
    return e.bottom - e.top + 1;
}

TEST_F(Text, StrokedCapitalsReadWellAtSizeOneAndFormABigTitleAtSizeThree) {
    int small = CapitalHeight(1), big = CapitalHeight(3);
    EXPECT_GE(small, 10); // taller than the 8 x 8 font's capitals
    EXPECT_LE(small, 11); // the about screen's lines stand 14 rows apart
    EXPECT_GE(big, small * 3 / 2);
    // The about screen's title spans from x 234 to about 410.
    ClearDevice();
    SetTextStyle(SansSerifFont, HorizDir, 3);
    OutTextXY(234, 50, "KORVENA");
    Extent e = Lit(Yellow);
    EXPECT_GT(e.right, 360);
    EXPECT_LE(e.right, 420);
    EXPECT_GE(e.top, 50);
}

// Rows that a text takes, drawn alone at (10, y).
Extent RowsOf(uint16_t size, int16_t y, const char *text) {
    ClearDevice();
    SetTextStyle(SansSerifFont, HorizDir, size);
    OutTextXY(10, y, text);
    return Lit(Yellow);
}

// Lines of the about screen over one another, at its pitches: the title over a lower-case word
// without ascenders, a size-3 credit line over a size-1 line, and its closest size-1 lines.
// Whatever letters and digits they carry, a row stays clear between them.
TEST_F(Text, StrokedLinesAtTheAboutScreensPitchesKeepARowApart) {
    struct Stack {
        uint16_t UpperSize;
        const char *Upper;
        int Pitch;
        const char *Lower;
    };
    const char *tallest = "ABCDEFGHIJKLMNOPQRSTUVWXYZbdfhijklt0123456789'\"";
    const Stack stacks[] = {
        {3, "KORVENA", 17, "acemnorsuvwxz"},
        {3, "bdfghijklpqty", 26, tallest},
        {1, "gjpqy,;", 14, tallest},
    };
    for (const Stack &s : stacks) {
        SCOPED_TRACE(std::string(s.Upper) + " over " + s.Lower);
        Extent upper = RowsOf(s.UpperSize, 100, s.Upper);
        Extent lower = RowsOf(1, int16_t(100 + s.Pitch), s.Lower);
        ASSERT_FALSE(upper.Empty() || lower.Empty());
        EXPECT_LT(upper.bottom, lower.top - 1);
    }
}

TEST_F(Text, BitmapFontIsEightByEightPerCharacterAndScalesByWholePixels) {
    SetTextStyle(DefaultFont, HorizDir, 1);
    EXPECT_EQ(TextWidth("EXIT"), 32);
    EXPECT_EQ(TextHeight("EXIT"), 8);
    OutTextXY(100, 100, "AA");
    for (int16_t y = 100; y < 108; ++y)
        for (int16_t x = 100; x < 108; ++x)
            EXPECT_EQ(GetPixel(x, y), GetPixel(x + 8, y)) << x << "," << y;
    SetTextStyle(DefaultFont, HorizDir, 3);
    EXPECT_EQ(TextWidth("EXIT"), 96);
    OutTextXY(300, 100, "A");
    for (int16_t y = 0; y < 24; ++y)
        for (int16_t x = 0; x < 24; ++x)
            EXPECT_EQ(GetPixel(300 + x, 100 + y), GetPixel(100 + x / 3, 100 + y / 3));
}

// The codes above 127 are those of code page 437: blocks, lines and letters with accents.
TEST_F(Text, BitmapFontCarriesCodePage437) {
    SetTextStyle(DefaultFont, HorizDir, 1);
    auto glyph = [](unsigned char code) {
        ClearDevice();
        OutTextXY(0, 0, std::string(1, char(code)));
        uint64_t bits = 0;
        for (int16_t y = 0; y < 8; ++y)
            for (int16_t x = 0; x < 8; ++x)
                bits = bits << 1 | (GetPixel(x, y) == Yellow);
        return bits;
    };
    EXPECT_EQ(glyph(0xDB), ~uint64_t(0));        // full block
    EXPECT_EQ(glyph(0xDF), 0xFFFFFFFF00000000u); // upper half block
    EXPECT_EQ(glyph(0xDC), 0x00000000FFFFFFFFu); // lower half block
    EXPECT_EQ(glyph(0xDD), 0xF0F0F0F0F0F0F0F0u); // left half block
    uint64_t boxLine = glyph(0xC4);              // one full row across the cell
    EXPECT_EQ(__builtin_popcountll(boxLine), 8);
    EXPECT_EQ(boxLine >> __builtin_ctzll(boxLine), 0xFFu);
    EXPECT_EQ(glyph(' '), 0u);
    EXPECT_NE(glyph(0x82), glyph('e')); // e acute
    EXPECT_NE(glyph(0x82), 0u);
    for (unsigned char c = '!'; c <= '~'; ++c)
        EXPECT_NE(glyph(c), 0u) << c;
}

TEST_F(Text, UnknownFontsDrawInTheBitmapFont) {
    SetTextStyle(DefaultFont, HorizDir, 1);
    OutTextXY(10, 10, "Floppy");
    SetColor(White);
    SetTextStyle(7, HorizDir, 1);
    OutTextXY(10, 30, "Floppy");
    EXPECT_EQ(TextWidth("Floppy"), 48);
    for (int16_t y = 0; y < 8; ++y)
        for (int16_t x = 0; x < 48; ++x)
            EXPECT_EQ(GetPixel(10 + x, 10 + y) == Yellow, GetPixel(10 + x, 30 + y) == White);
}

} // namespace
