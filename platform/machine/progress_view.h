// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running test's progress as the window shows it: one bar for the whole run, with the running
// phase's name, the run's bytes done of all its phases and the time left, drawn over a copy of the
// picture the window shows (never into the framebuffer, so the program's pictures and snapshots
// stay its own), and the run's percentage in the window's title.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/progress.h"

namespace machine {

struct WindowFrame; // present.h

// A run shows its progress once it is expected to last longer than ProgressDelayNanoseconds: from
// ProgressLookNanoseconds after its start on, when its pace so far says so, and in any case once
// it has run that long (a short run never shows it). Once shown, the bar stays until the run
// ends, between its phases too, and is drawn again every ProgressRedrawNanoseconds.
constexpr uint64_t ProgressDelayNanoseconds = 1'000'000'000;
constexpr uint64_t ProgressLookNanoseconds = 100'000'000;
constexpr uint64_t ProgressRedrawNanoseconds = 250'000'000;

// Whether the run of the reading is to show its progress at now: it goes on, a phase of it has
// begun, it has something to move, and it is expected to last longer than the delay.
bool ProgressVisible(const progress::Reading &reading, uint64_t nowNanoseconds);
// The picture's pixels the bar covers: its area cut to the picture (empty when outside it).
PixelRect ProgressRect(const progress::Area &area);
// The bar's text, as much of "64K Write: 870.0 MB of 1.74 GB, 44 s left" (the running
// phase's label, the run's bytes done of all, the unit said once where both have it, "1.6 of
// 6.6 MB", the run's time left at its pace so far) as fits in columns characters: the total goes
// first, then the bytes done, then the label.
std::string ProgressText(const progress::Reading &reading, uint64_t nowNanoseconds, int columns);
// The run's whole percent done, 0 to 100.
int ProgressPercent(const progress::Reading &reading);

// The bar's geometry in its area (inclusive corners Left to Right, Top to Bottom): the track is
// the whole area, its one-pixel frame in the bar's colour, its inside in the background's; the
// part done fills the inside from its left, (width - 2) x done / total pixels wide, in the bar's
// colour, so a full bar is one block of it; the text is centred on the area in the program's
// 8 x 8 font, in the text's colour (over the part done, in the background's), as many
// characters as the inside's width holds less one.
constexpr int ProgressFrame = 1;
// Draws the bar into a 640 x 480 picture of palette indices.
void DrawProgress(uint8_t *pixels, const progress::Reading &reading, uint64_t nowNanoseconds);
// The window's title: "Korvena", and while the bar shows "Korvena - 42 %" (plain ASCII: SDL sets
// a title of other characters only under a UTF-8 locale, which the program does not choose).
std::string WindowTitle(const progress::Reading &reading, bool barShown);

// What the window draws: the picture last taken (TakeFrame), with the progress over it while a
// run shows it, redrawn every ProgressRedrawNanoseconds and taken off when the run ends.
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
    uint64_t shownRun_ = 0; // the run the bar shows, kept until it ends
    PixelRect barRect_;
    uint64_t nextBar_ = 0;  // when the bar is due again
    uint64_t nextLook_ = 0; // when a run not shown yet is looked at again
    std::string title_;
    bool titleChanged_ = false;
};

} // namespace machine
