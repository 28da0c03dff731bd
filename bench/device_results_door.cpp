// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests' results door.
#include "bench/device_results_door.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "bench/results_door.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"

namespace {

// A figure that is no number of bytes (the engine's fault) is not drawn as one.
bool HasFigure(const DeviceDoorRow &row) {
    return row.Mark == FigureMark::Measured && std::isfinite(row.BytesPerSecond) &&
           row.BytesPerSecond >= 0 && std::isfinite(row.Iops) && row.Iops >= 0;
}

std::string_view MarkText(FigureMark mark) {
    switch (mark) {
    case FigureMark::NotTested:
        return "Not tested";
    case FigureMark::Stopped:
        return "Stopped";
    case FigureMark::Disturbed:
        return "Disturbed (stopped)";
    case FigureMark::Measured: // but without a figure
    case FigureMark::Failed:
        break;
    }
    return "Failed";
}

// Writes the pieces one after another from x, each in its colour.
void WritePieces(int16_t x, int16_t y,
                 std::initializer_list<std::pair<std::string, uint16_t>> pieces) {
    for (const auto &[text, colour] : pieces) {
        SetColor(colour);
        OutTextXY(x, y, text);
        x = int16_t(x + TextWidth(text));
    }
}

void DrawRow(int16_t top, const DeviceDoorRow &row, double largest) {
    const int16_t textTop = int16_t(top + 2);
    if (!HasFigure(row)) {
        SetColor(row.Mark == FigureMark::Failed || row.Mark == FigureMark::Measured
                     ? DeviceDoorFallbackColour
                     : uint16_t(Black));
        OutTextXY(DeviceDoorBarLeft + 1, textTop, MarkText(row.Mark));
        return;
    }
    const int64_t columns =
        largest > 0 ? std::llround(row.BytesPerSecond / largest * DeviceDoorLongestBar) : 0;
    const std::string megabytes = DeviceMegabytesText(row.BytesPerSecond);
    // The shared bar runs from left to left - 20 + length: its last column is left + columns.
    const bool textOnBar = columns + 1 >= TextWidth(megabytes) + 2;
    SetFillStyle(SolidFill, row.IsWrite ? DeviceDoorWriteColour : DeviceDoorReadColour);
    DrawFigureBar(top, DeviceDoorBarHeight, DeviceDoorBarLeft, 20 + columns,
                  textOnBar ? megabytes : std::string());
    SetColor(Black);
    if (!textOnBar)
        OutTextXY(int16_t(DeviceDoorBarLeft + columns + DeviceDoorTextGap), textTop, megabytes);
    const std::string iops = DeviceIopsText(row.Iops);
    OutTextXY(int16_t(DeviceDoorIopsRight + 1 - TextWidth(iops)), textTop, iops);
}

} // namespace

std::string DeviceMegabytesText(double bytesPerSecond) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / 1e6);
    return text;
}

std::string DeviceIopsText(double iops) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f IOPS", iops);
    return text;
}

void ShowDeviceResultsDoor(const DeviceDoorFigures &figures) {
    DrawFiguresFrame("DEVICE TEST RESULTS DOOR...");
    SetColor(Black);
    OutTextXY(22, DeviceDoorHeadTop, "Each job's best pass, 1 MB = 1 000 000 bytes");

    double largest = 0;
    for (const DeviceDoorRow &row : figures.Rows)
        if (HasFigure(row))
            largest = std::max(largest, row.BytesPerSecond);
    for (std::size_t k = 0; k < figures.Rows.size(); ++k) {
        const int16_t top = int16_t(DeviceDoorFirstRowTop + DeviceDoorRowPitch * k);
        DrawFigureLabel(top, figures.Rows[k].Label);
        DrawRow(top, figures.Rows[k], largest);
    }

    WritePieces(22, DeviceDoorFootTop,
                {{"Measured: ", Black},
                 {figures.Direct ? "direct I/O" : "buffered",
                  figures.Direct ? uint16_t(Black) : DeviceDoorFallbackColour},
                 {", ", Black},
                 {figures.Engine,
                  figures.Engine == "io_uring" ? uint16_t(Black) : DeviceDoorFallbackColour}});
    SetTextStyle(SansSerifFont, HorizDir, 1);
    SetColor(Yellow);
    OutTextXY(150, DeviceDoorPromptTop, "Press Space to leave");

    // Keys typed while the tests ran were not meant for this door; an extended key is taken whole,
    // so its scan code is never read as a character.
    DropWaitingKeys();
    for (;;) {
        const char key = ReadKey();
        if (key == ' ')
            return;
        if (key == 0)
            ReadKey();
    }
}
