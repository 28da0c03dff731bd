// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The results door: the four result slots as labelled bars with their figures, until Space; and
// its look, which the history door shares.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "appstate/app_state.h"
#include "bench/results_door.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "platform/runtime/core/short_string.h"
#include "platform/runtime/core/str.h"

// What a row says: its figure, or that there is none of the device's: the user stopped its phase,
// nothing was measured, or the process was stopped inside the phase, so its time counts the stop.
ShortString<20> FigureText(int64_t figure, RowMark mark) {
    if (mark == RowMark::Stopped)
        return "Stopped";
    if (figure == 0)
        return "Not tested";
    if (mark == RowMark::Disturbed)
        return "Disturbed (stopped)";
    return Str(figure) + " bytes/sec";
}

namespace {

// The bar's right edge; a very large figure would wrap a 16-bit coordinate and draw its bar
// leftwards, so the edge stops at the coordinate's limit and the bar runs off the screen.
int16_t BarRight(int16_t left, int64_t length) {
    return static_cast<int16_t>(std::clamp<int64_t>(left - 20 + length, INT16_MIN, INT16_MAX));
}

} // namespace

void DrawFiguresFrame(std::string_view title) {
    SetFillStyle(SolidFill, LightGray);
    Bar(20, 100, 600, 400);
    SetColor(Blue);
    Rectangle(20, 100, 600, 400);
    SetFillStyle(SolidFill, Blue);
    Bar(20, 100, 600, 125);
    SetColor(Yellow);
    SetTextStyle(SansSerifFont, HorizDir, 1);
    OutTextXY(25, 102, title);
    SetFillStyle(SolidFill, Magenta);
    SetTextStyle(DefaultFont, HorizDir, 1);
}

void DrawFigureLabel(int16_t top, std::string_view label) {
    SetColor(White);
    OutTextXY(22, top, label);
    Line(21, top - 4, 599, top - 4);
}

void DrawFigureBar(int16_t top, int16_t height, int16_t left, int64_t length,
                   std::string_view text) {
    SetColor(Yellow);
    Bar(left, top, BarRight(left, length), top + height);
    OutTextXY(left + 1, top + 2, text);
}

void ShowResultsDoor(const std::string_view *labels) {
    DrawFiguresFrame("TEST RESULTS DOOR...");
    for (int16_t i = 1; i <= 4; ++i) {
        const ShortString<20> label = labels ? labels[i - 1] : std::string_view();
        DrawFigureLabel(125 + 40 * i, label.View());
    }
    for (int16_t i = 1; i <= 4; ++i) {
        // A disturbed or stopped figure draws no bar of its length: the bar of an empty slot.
        // The phase the user stopped says so; those measured before it keep their figures,
        // those it kept from running are empty: "Not tested".
        const ResultRow row = ResultOfRow(i - 1);
        const RowMark mark = row.Stopped     ? RowMark::Stopped
                             : row.Disturbed ? RowMark::Disturbed
                                             : RowMark::Measured;
        const int64_t length = mark == RowMark::Measured ? row.Figure / 30000 : 0;
        DrawFigureBar(125 + 40 * i, 25, 125, length, FigureText(row.Figure, mark).View());
    }
    SetTextStyle(SansSerifFont, HorizDir, 1);
    OutTextXY(150, 345, "Press Space to key to continoue...");

    // Keys typed while the tests ran were not meant for this door: only a Space typed once it is
    // seen closes it.
    DropWaitingKeys();
    while (ReadKey() != ' ') {
    }
}
