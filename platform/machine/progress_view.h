// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running phase's progress as the window shows it: a bar with the bytes done and the time
// left, drawn over a copy of the picture the window shows (never into the framebuffer, so the
// program's pictures and snapshots stay its own), and the percentage in the window's title.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/progress.h"

namespace machine {

struct WindowFrame; // present.h

// A phase shows its progress once it has run for longer than this (a short one never does), and
// from then on it is drawn again this often.
constexpr uint64_t ProgressDelayNanoseconds = 1'000'000'000;
constexpr uint64_t ProgressRedrawNanoseconds = 250'000'000;

// Whether the reading is shown at now: a phase runs, with something to move, for long enough.
bool ProgressVisible(const progress::Reading &reading, uint64_t nowNanoseconds);
// The picture's pixels the bar covers: its area cut to the picture (empty when outside it).
PixelRect ProgressRect(const progress::Area &area);
// The bar's text, as much of "12.3 MB of 1.74 GB, 1 min 05 s left" as fits in columns characters.
std::string ProgressText(const progress::Reading &reading, uint64_t nowNanoseconds, int columns);
// The whole percent done, 0 to 100.
int ProgressPercent(const progress::Reading &reading);
// Draws the bar in the area's colours into a 640 x 480 picture of palette indices: the background,
// the part done from the left in the bar's colour, and the text centred in the program's 8 x 8
// font, in the text's colour (over the part done, in the background's).
void DrawProgress(uint8_t *pixels, const progress::Reading &reading, uint64_t nowNanoseconds);
// The window's title: "Korvena", and while a phase shows its progress "Korvena - 42 %" (plain
// ASCII: SDL sets a title of other characters only under a UTF-8 locale, which the program does
// not choose).
std::string WindowTitle(const progress::Reading &reading, uint64_t nowNanoseconds);

// What the window draws: the picture last taken (TakeFrame), with the progress over it while a
// phase shows it, redrawn every ProgressRedrawNanoseconds and taken off when the phase ends.
class WindowPicture {
public:
    explicit WindowPicture(bool showProgress);
    ~WindowPicture();
    // Looks for a new picture and at the progress at now. True when the window must draw: frame
    // then holds the picture and the rectangles to draw again.
    bool Update(uint64_t nowNanoseconds, Frame &frame);
    // How long the window may wait before Update has the progress to draw (at most limit).
    int32_t WaitMilliseconds(uint64_t nowNanoseconds, int32_t limit) const;
    // No progress from now on (the program ended): the next Update takes the bar off.
    void StopProgress() { showProgress_ = false; }
    // The title for the picture last returned.
    const std::string &Title() const { return title_; }
    // Whether the title changed since the last call.
    bool TakeTitleChange();
    // The number of the picture taken last (grows with each one).
    uint64_t Version() const;
    // The picture taken last, without the progress.
    const uint8_t *Taken() const;

private:
    bool showProgress_;
    std::unique_ptr<WindowFrame> taken_;
    std::vector<uint8_t> composed_; // taken_'s pixels with the progress over them
    bool barShown_ = false;
    PixelRect barRect_;
    uint64_t nextBar_ = 0; // when the bar is due again
    std::string title_;
    bool titleChanged_ = false;
};

} // namespace machine
