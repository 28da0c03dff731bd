// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running phase's progress drawn over the window's picture, and the title that carries it.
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

// A count beyond the total is held at the total, so that Total - done cannot wrap and the bar and
// percentage stop at full.
uint64_t DoneOf(const progress::Reading &reading) { return std::min(reading.Done, reading.Total); }

// The time left at the pace so far, in whole seconds rounded up; none before the first byte.
bool SecondsLeft(const progress::Reading &reading, uint64_t now, uint64_t &seconds) {
    const uint64_t done = DoneOf(reading);
    // Guards the division by done and the unsigned subtraction from now.
    if (done == 0 || now <= reading.StartNanoseconds)
        return false;
    const long double elapsed = (long double)(now - reading.StartNanoseconds) / 1e9L;
    // 300 of 1,000 bytes in 10 s leave 10 * 700 / 300 = 23.3 s, shown as 24.
    const long double left = elapsed * (long double)(reading.Total - done) / (long double)done;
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

// right and bottom are exclusive. right must not be less than left: the difference becomes an
// unsigned length.
void Fill(uint8_t *pixels, int left, int top, int right, int bottom, uint8_t colour) {
    for (int y = top; y < bottom; ++y)
        std::memset(pixels + std::size_t(y) * ScreenWidth + left, colour,
                    std::size_t(right - left));
}

bool SameRect(const machine::PixelRect &a, const machine::PixelRect &b) {
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

} // namespace

namespace machine {

bool ProgressVisible(const progress::Reading &reading, uint64_t now) {
    // The order matters: now > StartNanoseconds is tested first, so the subtraction cannot wrap.
    return reading.Active && reading.Total > 0 && now > reading.StartNanoseconds &&
           now - reading.StartNanoseconds > ProgressDelayNanoseconds;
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
    if (reading.Total == 0)
        return 0;
    // Truncated, so 999 of 1,000 is still 99.
    return int((long double)DoneOf(reading) * 100 / (long double)reading.Total);
}

std::string ProgressText(const progress::Reading &reading, uint64_t now, int columns) {
    const std::string done = Bytes(DoneOf(reading));
    const std::string total = Bytes(reading.Total);
    std::vector<std::string> candidates;
    uint64_t seconds = 0;
    if (SecondsLeft(reading, now, seconds)) {
        const std::string left = Duration(seconds) + " left";
        candidates = {done + " of " + total + ", " + left, done + ", " + left, left};
    } else {
        candidates = {done + " of " + total, done};
    }
    candidates.push_back(std::to_string(ProgressPercent(reading)) + " %");
    for (const std::string &text : candidates)
        if (int(text.size()) <= columns)
            return text;
    return "";
}

void DrawProgress(uint8_t *pixels, const progress::Reading &reading, uint64_t now) {
    const PixelRect rect = ProgressRect(reading.Where);
    if (rect.Width <= 0 || reading.Total == 0)
        return;
    const progress::Area &area = reading.Where;
    // Position and size of the uncut area: bar and text are laid out on these, and only the
    // drawing is clipped to rect.
    const int areaLeft = std::min(area.Left, area.Right);
    const int areaTop = std::min(area.Top, area.Bottom);
    const int width = std::abs(area.Right - area.Left) + 1;
    const int height = std::abs(area.Bottom - area.Top) + 1;
    const int left = rect.X, top = rect.Y, right = rect.X + rect.Width,
              bottom = rect.Y + rect.Height;
    Fill(pixels, left, top, right, bottom, uint8_t(area.Background & 15));
    // The part done, measured on the whole area even where the picture cuts it.
    const int doneEnd =
        areaLeft + int((long double)width * DoneOf(reading) / (long double)reading.Total);
    // doneEnd may fall outside the visible part. An area from -50 to 149 at 10 % ends at -30,
    // which the clamp turns into an empty fill at column 0.
    Fill(pixels, left, top, std::clamp(doneEnd, left, right), bottom, uint8_t(area.Bar & 15));
    if (height < Glyph)
        return;
    // Limiting the text to whole cells of the width keeps the centring offset below from going
    // negative.
    const std::string text = ProgressText(reading, now, width / Glyph);
    const int x = areaLeft + (width - Glyph * int(text.size())) / 2;
    const int y = areaTop + (height - Glyph) / 2;
    for (std::size_t i = 0; i < text.size(); ++i)
        DrawGlyph(pixels, static_cast<unsigned char>(text[i]), x + Glyph * int(i), y, rect,
                  uint8_t(area.Text & 15), doneEnd, uint8_t(area.Background & 15));
}

std::string WindowTitle(const progress::Reading &reading, uint64_t now) {
    if (!ProgressVisible(reading, now))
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

// The pixels put in frame belong to this object and hold until the next Update. When it returns
// false, frame is left untouched.
bool WindowPicture::Update(uint64_t now, Frame &frame) {
    const bool taken = TakeFrame(*taken_);
    // After StopProgress the default reading is inactive, which makes a bar still on screen count
    // as gone.
    const progress::Reading reading = showProgress_ ? progress::Read() : progress::Reading{};
    const bool visible = ProgressVisible(reading, now);
    // A new picture also forces the bar, because composed_ must be rebuilt from it.
    const bool barDue = visible && (!barShown_ || now >= nextBar_ || taken ||
                                    !SameRect(ProgressRect(reading.Where), barRect_));
    const bool barGone = !visible && barShown_;
    if (!taken && !barDue && !barGone)
        return false;
    frame.Changed.clear();
    if (taken)
        frame.Changed = taken_->Changed;
    // Must run before the branch below overwrites barShown_ and barRect_, which still describe the
    // previous drawing.
    if (barShown_ && (barGone || !SameRect(ProgressRect(reading.Where), barRect_)))
        frame.Changed.push_back(barRect_); // where the bar was: the picture again
    if (visible) {
        // Starting from the clean picture each time removes the old bar and text.
        std::memcpy(composed_.data(), taken_->Pixels, FramePixels);
        DrawProgress(composed_.data(), reading, now);
        barRect_ = ProgressRect(reading.Where);
        if (barRect_.Width > 0)
            frame.Changed.push_back(barRect_);
        barShown_ = true;
        nextBar_ = now + ProgressRedrawNanoseconds;
        frame.Pixels = composed_.data();
    } else {
        barShown_ = false;
        frame.Pixels = taken_->Pixels;
    }
    if (std::string title = WindowTitle(reading, now); title != title_) {
        title_ = std::move(title);
        titleChanged_ = true;
    }
    return true;
}

bool WindowPicture::TakeTitleChange() { return std::exchange(titleChanged_, false); }

// limit must not be negative, as it is compared unsigned.
int32_t WindowPicture::WaitMilliseconds(uint64_t now, int32_t limit) const {
    if (!showProgress_)
        return limit;
    const progress::Reading reading = progress::Read();
    // A bar left from an ended phase needs an Update at once to take it off.
    if (!reading.Active || reading.Total == 0)
        return barShown_ ? 0 : limit;
    // The + 1 matches ProgressVisible, which wants strictly more than the delay.
    const uint64_t due =
        barShown_ ? nextBar_ : reading.StartNanoseconds + ProgressDelayNanoseconds + 1;
    if (due <= now)
        return 0;
    // Rounded up so the window does not wake just before the bar is due: 2,000,001 ns gives 3 ms.
    return int32_t(std::min<uint64_t>(uint64_t(limit), (due - now + 999'999) / 1'000'000));
}

} // namespace machine
