// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The error panel: a door-style frame with the run-time error report and what it means.
#include "bench/error_panel.h"

#include <cstdio>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"

std::string FittedPath(const std::string &path, int width) {
    if (TextWidth(path) <= width)
        return path;
    // The end names the file and its directory; the start is what a reader can spare.
    std::string fitted = "..." + path;
    std::size_t cut = 3;
    while (cut < fitted.size() && TextWidth(fitted) > width)
        fitted.erase(cut, 1);
    return fitted;
}

void ShowErrorPanel(const RunTimeError &error, char driveLetter) {
    const std::string report = error.Report();
    std::fputs((report + "\r\n").c_str(), stdout);
    std::fflush(stdout);

    constexpr int16_t left = ErrorPanelLeft, top = ErrorPanelTop;
    constexpr int16_t right = ErrorPanelRight, bottom = ErrorPanelBottom;
    SetFillStyle(SolidFill, LightGray);
    Bar(left, top, right, bottom);
    SetFillStyle(SolidFill, Blue);
    Bar(left, top, right, ErrorPanelStripBottom);
    SetColor(Blue);
    Rectangle(left, top, right, bottom);
    Rectangle(left + 1, top + 1, right - 1, bottom - 1);
    SetColor(Yellow);
    SetTextStyle(SansSerifFont, HorizDir, 1);
    OutTextXY(left + 3, top + 3, "DISK ERROR");

    SetColor(Black);
    OutTextXY(left + 20, top + 36, report);
    SetColor(Red);
    OutTextXY(left + 20, top + 62, DosErrorText(error.Code, driveLetter));
    SetTextStyle(DefaultFont, HorizDir, 1);
    SetColor(Black);
    if (!error.HostPath.empty())
        OutTextXY(left + 20, ErrorPanelPathTop, FittedPath(error.HostPath, ErrorPanelPathWidth));
    // In the small bitmap font: a note as long as a path still fits the panel's width.
    if (!error.Note.empty())
        OutTextXY(left + 20, ErrorPanelNoteTop, error.Note);
    SetTextStyle(SansSerifFont, HorizDir, 1);
    SetColor(Blue);
    OutTextXY(left + 20, ErrorPanelPromptTop, "Press any key to continue...");
    // A key typed while the test ran would close the panel unseen.
    WaitForNewKey();
}
