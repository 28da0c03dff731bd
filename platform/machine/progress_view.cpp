// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running test's progress drawn over the window's picture, and the title that carries it.
#include "platform/machine/progress_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/graphics/fonts/font_tables.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/present.h"

namespace {

// Lays a progress bar over a copy of the last taken picture and tells the window which rectangles
// to draw again. WindowPicture::Update drives it: it fetches the picture with TakeFrame and the
// counters with progress::Read, decides whether a bar is due, and has DrawProgress paint into
// composed_, leaving taken_ clean so the bar can be taken off again. Both sources hand over
// copies, so no lock is held while drawing. The window loop pairs Update with WaitMilliseconds,
// which works from the bar state the last Update left.
constexpr std::size_t FramePixels = std::size_t(ScreenWidth) * ScreenHeight;
constexpr int Glyph = 8; // the bitmap font's cell, in picture pixels

// Sizes as the setup door gives them: decimal kilo-, mega- and gigabytes, to the nearest.
std::string Bytes(uint64_t bytes) {
    char text[32];
    const double value = double(bytes);
    // Each limit sits where rounding would print 1000 of the smaller unit: 999,499 gives "999 KB",
    // 999,500 gives "1.0 MB".
    if (bytes < 1'000)
        std::snprintf(text, sizeof text, "%llu bytes", (unsigned long long)bytes);
    else if (bytes < 999'500)
        std::snprintf(text, sizeof text, "%.0f KB", value / 1e3);
    else if (bytes < 999'950'000)
        std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f GB", value / 1e9);
    return text;
}

// "1.6 of 6.6 MB", the unit said once where both have it; "0 bytes of 6.6 MB".
std::string DoneOfTotal(uint64_t done, uint64_t total) {
    const std::string a = Bytes(done), b = Bytes(total);
    const std::size_t unitA = a.rfind(' '), unitB = b.rfind(' ');
    if (a.compare(unitA, std::string::npos, b, unitB, std::string::npos) == 0)
        return a.substr(0, unitA) + " of " + b;
    return a + " of " + b;
}

// Two units at most, the lower one cut, not rounded: 65 gives "1 min 05 s", 3,725 gives "1 h 02
// min".
std::string Duration(uint64_t seconds) {
    char text[32];
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%llu s", (unsigned long long)seconds);
    else if (seconds < 3600)
        std::snprintf(text, sizeof text, "%llu min %02llu s", (unsigned long long)(seconds / 60),
                      (unsigned long long)(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%llu h %02llu min", (unsigned long long)(seconds / 3600),
                      (unsigned long long)(seconds / 60 % 60));
    return text;
}

uint64_t DoneOf(const progress::Reading &reading) {
    return std::min(reading.RunDone, reading.RunTotal);
}

// The run's time left at its pace so far, in whole seconds rounded up; none before its first byte.
bool SecondsLeft(const progress::Reading &reading, uint64_t now, uint64_t &seconds) {
    const uint64_t done = DoneOf(reading);
    if (done == 0 || now <= reading.RunStartNanoseconds)
        return false;
    const long double elapsed = (long double)(now - reading.RunStartNanoseconds) / 1e9L;
    const long double left = elapsed * (long double)(reading.RunTotal - done) / (long double)done;
    seconds = uint64_t(std::ceil(left));
    return true;
}

// One glyph of the 8 x 8 font at (x, y), its pixels inside clip only: in ink, and left of
// inverseEnd (over the part done) in inverseInk, so the text reads over the bar too.
void DrawGlyph(uint8_t *pixels, unsigned char code, int x, int y, const machine::PixelRect &clip,
               uint8_t ink, int inverseEnd, uint8_t inverseInk) {
    const uint8_t *rows = fonts::Bitmap8x8[code];
    for (int row = 0; row < Glyph; ++row) {
        const int py = y + row;
        if (py < clip.Y || py >= clip.Y + clip.Height)
            continue;
        for (int column = 0; column < Glyph; ++column) {
            const int px = x + column;
            // Bit 7 of a row is its leftmost pixel. The clip test must precede the write, since px
            // can lie outside the picture when the area is cut.
            if ((rows[row] << column) & 0x80 && px >= clip.X && px < clip.X + clip.Width)
                pixels[std::size_t(py) * ScreenWidth + px] = px < inverseEnd ? inverseInk : ink;
        }
    }
}

// Fills the rectangle from (left, top) to before (right, bottom), where it lies inside clip.
void Fill(uint8_t *pixels, const machine::PixelRect &clip, int left, int top, int right, int bottom,
          uint8_t colour) {
    left = std::max(left, clip.X);
    top = std::max(top, clip.Y);
    right = std::min(right, clip.X + clip.Width);
    bottom = std::min(bottom, clip.Y + clip.Height);
    for (int y = top; y < bottom; ++y)
        if (left < right)
            std::memset(pixels + std::size_t(y) * ScreenWidth + left, colour,
                        std::size_t(right - left));
}

bool SameRect(const machine::PixelRect &a, const machine::PixelRect &b) {
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

} // namespace

namespace machine {

bool ProgressVisible(const progress::Reading &reading, uint64_t now) {
    if (!reading.RunActive || reading.Phase == 0 || reading.RunTotal == 0 ||
        now <= reading.RunStartNanoseconds)
        return false;
    const uint64_t elapsed = now - reading.RunStartNanoseconds;
    if (elapsed > ProgressDelayNanoseconds)
        return true;
    if (elapsed < ProgressLookNanoseconds)
        return false;
    // The run's length at its pace so far.
    const uint64_t done = DoneOf(reading);
    return done > 0 && (long double)elapsed * (long double)reading.RunTotal / (long double)done >
                           (long double)ProgressDelayNanoseconds;
}

// The corners may come in either order and are inclusive, hence the + 1: columns 600 to 700 are
// cut to 600 to 639, a width of 40.
PixelRect ProgressRect(const progress::Area &area) {
    const int left = std::max<int>(std::min(area.Left, area.Right), 0);
    const int right = std::min<int>(std::max(area.Left, area.Right), ScreenWidth - 1);
    const int top = std::max<int>(std::min(area.Top, area.Bottom), 0);
    const int bottom = std::min<int>(std::max(area.Top, area.Bottom), ScreenHeight - 1);
    if (left > right || top > bottom)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

int ProgressPercent(const progress::Reading &reading) {
    if (reading.RunTotal == 0)
        return 0;
    return int((long double)DoneOf(reading) * 100 / (long double)reading.RunTotal);
}

std::string ProgressText(const progress::Reading &reading, uint64_t now, int columns) {
    if (reading.Captioned) {
        const std::string percent = std::to_string(ProgressPercent(reading)) + " %";
        for (const std::string &text : {reading.Caption, reading.ShortCaption, percent})
            if (int(text.size()) <= columns)
                return text;
        return "";
    }
    const std::string label = reading.Label.empty() ? std::string() : reading.Label + ": ";
    const std::string done = Bytes(DoneOf(reading));
    const std::string ofTotal = DoneOfTotal(DoneOf(reading), reading.RunTotal);
    std::vector<std::string> candidates;
    uint64_t seconds = 0;
    if (SecondsLeft(reading, now, seconds)) {
        const std::string left = Duration(seconds) + " left";
        candidates = {label + ofTotal + ", " + left, label + done + ", " + left, label + left,
                      left};
    } else {
        candidates = {label + ofTotal, label + done, ofTotal, done};
    }
    candidates.push_back(std::to_string(ProgressPercent(reading)) + " %");
    for (const std::string &text : candidates)
        if (int(text.size()) <= columns)
            return text;
    return "";
}

void DrawProgress(uint8_t *pixels, const progress::Reading &reading, uint64_t now) {
    const PixelRect rect = ProgressRect(reading.Where);
    if (rect.Width <= 0 || reading.RunTotal == 0)
        return;
    const progress::Area &area = reading.Where;
    const int areaLeft = std::min(area.Left, area.Right);
    const int areaTop = std::min(area.Top, area.Bottom);
    const int width = std::abs(area.Right - area.Left) + 1;
    const int height = std::abs(area.Bottom - area.Top) + 1;
    const uint8_t bar = uint8_t(area.Bar & 15), background = uint8_t(area.Background & 15);
    // The whole track: the frame in the bar's colour around the inside.
    Fill(pixels, rect, areaLeft, areaTop, areaLeft + width, areaTop + height, bar);
    const int insideLeft = areaLeft + ProgressFrame, insideTop = areaTop + ProgressFrame;
    const int insideWidth = std::max(width - 2 * ProgressFrame, 0);
    const int insideHeight = std::max(height - 2 * ProgressFrame, 0);
    Fill(pixels, rect, insideLeft, insideTop, insideLeft + insideWidth, insideTop + insideHeight,
         background);
    // The part done, measured on the whole inside even where the picture cuts it.
    const int doneEnd = insideLeft + int((long double)insideWidth * DoneOf(reading) /
                                         (long double)reading.RunTotal);
    Fill(pixels, rect, insideLeft, insideTop, doneEnd, insideTop + insideHeight, bar);
    if (insideHeight < Glyph)
        return;
    // Half a glyph clear of the frame on either side at least.
    const std::string text = ProgressText(reading, now, (insideWidth - Glyph) / Glyph);
    const int x = areaLeft + (width - Glyph * int(text.size())) / 2;
    const int y = areaTop + (height - Glyph) / 2;
    for (std::size_t i = 0; i < text.size(); ++i)
        DrawGlyph(pixels, static_cast<unsigned char>(text[i]), x + Glyph * int(i), y, rect,
                  uint8_t(area.Text & 15), doneEnd, background);
}

std::string WindowTitle(const progress::Reading &reading, bool barShown) {
    if (!barShown)
        return "Korvena";
    return "Korvena - " + std::to_string(ProgressPercent(reading)) + " %";
}

WindowPicture::WindowPicture(bool showProgress)
    : showProgress_(showProgress), taken_(std::make_unique<WindowFrame>()), composed_(FramePixels),
      title_("Korvena") {}

// Defined here because the header only declares WindowFrame, and unique_ptr needs the complete
// type to delete it.
WindowPicture::~WindowPicture() = default;

uint64_t WindowPicture::Version() const { return taken_->Version; }

const uint8_t *WindowPicture::Taken() const { return taken_->Pixels; }

bool WindowPicture::Update(uint64_t now, Frame &frame) {
    const bool taken = TakeFrame(*taken_);
    const progress::Reading reading = showProgress_ ? progress::Read() : progress::Reading{};
    // A run shown once keeps its bar until it ends.
    const bool kept = barShown_ && reading.RunActive && reading.Run == shownRun_;
    const bool visible = kept || ProgressVisible(reading, now);
    if (reading.RunActive && !visible)
        nextLook_ = now + ProgressRedrawNanoseconds;
    const bool barDue = visible && (!barShown_ || now >= nextBar_ || taken ||
                                    !SameRect(ProgressRect(reading.Where), barRect_));
    const bool barGone = !visible && barShown_;
    if (!taken && !barDue && !barGone)
        return false;
    frame.Changed.clear();
    if (taken)
        frame.Changed = taken_->Changed;
    if (barShown_ && (barGone || !SameRect(ProgressRect(reading.Where), barRect_)))
        frame.Changed.push_back(barRect_); // where the bar was: the picture again
    if (visible) {
        std::memcpy(composed_.data(), taken_->Pixels, FramePixels);
        DrawProgress(composed_.data(), reading, now);
        barRect_ = ProgressRect(reading.Where);
        if (barRect_.Width > 0)
            frame.Changed.push_back(barRect_);
        barShown_ = true;
        shownRun_ = reading.Run;
        nextBar_ = now + ProgressRedrawNanoseconds;
        frame.Pixels = composed_.data();
    } else {
        barShown_ = false;
        frame.Pixels = taken_->Pixels;
    }
    if (std::string title = WindowTitle(reading, visible); title != title_) {
        title_ = std::move(title);
        titleChanged_ = true;
    }
    return true;
}

bool WindowPicture::TakeTitleChange() { return std::exchange(titleChanged_, false); }

int32_t WindowPicture::WaitMilliseconds(uint64_t now, int32_t limit) const {
    if (!showProgress_)
        return limit;
    const progress::Reading reading = progress::Read();
    if (!reading.RunActive)
        return barShown_ ? 0 : limit;
    if (barShown_ && reading.Run != shownRun_)
        return 0; // another run: the last one's bar comes off
    // Not shown yet: looked at from the first look on, each redraw period, and at the delay.
    const uint64_t due =
        barShown_
            ? nextBar_
            : std::min(std::max(reading.RunStartNanoseconds + ProgressLookNanoseconds, nextLook_),
                       reading.RunStartNanoseconds + ProgressDelayNanoseconds + 1);
    if (due <= now)
        return 0;
    return int32_t(std::min<uint64_t>(uint64_t(limit), (due - now + 999'999) / 1'000'000));
}

} // namespace machine
