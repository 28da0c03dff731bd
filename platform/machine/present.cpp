// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pictures the window shows, taken from the framebuffer by the rule stated in present.h, and
// the rectangles in which each differs from the one before.
#include "platform/machine/present.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/graphics/graphics.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t FramePixels = std::size_t(ScreenWidth) * ScreenHeight;
// One frame of a 60 Hz display: how long a complete picture stays before the next replaces it.
constexpr auto DisplayFrameInterval = std::chrono::microseconds(16667);
// A program that has not shown a picture for this long is busy: the window takes the framebuffer.
constexpr int32_t BusyMilliseconds = 50;
// The window's looks while the program is busy, and otherwise (a timer tick).
constexpr int32_t BusyLookMilliseconds = 16;
constexpr int32_t RestingLookMilliseconds = 55;
// Rows compared as one band: a changed rectangle per band keeps the window's redraw near the
// change without a rectangle for every row.
constexpr int BandRows = 16;

struct ShownFrame {
    // Held only to copy pixels in or out, never across a call into the display: the program waits
    // on it for a copy at most. Taken before the framebuffer's mutex, by both threads.
    std::mutex Mutex;
    std::array<uint8_t, FramePixels> Pixels{};
    std::atomic<uint64_t> Version = 0;
    std::atomic<bool> Enabled = false;
    std::atomic<int64_t> LastShown = 0;      // steady-clock nanoseconds of the last wait or picture
    uint64_t CapturedVersion = ~uint64_t(0); // framebuffer version last copied; under Mutex
    Clock::time_point LastCapture;           // under Mutex
    std::atomic<void (*)()> Notify = nullptr; // wakes the window for a new picture
};
ShownFrame shown;

int64_t Now() { return Clock::now().time_since_epoch().count(); }

// Call with shown.Mutex held.
bool CopyFramebufferIfChanged() {
    std::lock_guard framebuffer(FramebufferMutex());
    if (FramebufferVersion() == shown.CapturedVersion)
        return false;
    shown.CapturedVersion = FramebufferVersion();
    shown.LastCapture = Clock::now();
    const uint8_t *pixels = FramebufferPixels();
    if (std::memcmp(shown.Pixels.data(), pixels, FramePixels) == 0)
        return false; // the same picture again (the pointer drawn where it was): nothing to show
    std::memcpy(shown.Pixels.data(), pixels, FramePixels);
    ++shown.Version;
    return true;
}

// From the program thread, with shown.Mutex held: the window learns of a new picture at once.
void CaptureForWindow() {
    if (CopyFramebufferIfChanged())
        if (void (*notify)() = shown.Notify.load())
            notify();
}

// The first and one past the last column in which two different rows differ, found eight
// columns at a time.
void DifferingColumns(const uint8_t *a, const uint8_t *b, int &first, int &end) {
    constexpr int Word = sizeof(uint64_t);
    static_assert(ScreenWidth % Word == 0);
    auto differs = [&](int column) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a + column, Word);
        std::memcpy(&y, b + column, Word);
        return x != y;
    };
    first = 0;
    while (!differs(first))
        first += Word;
    end = ScreenWidth;
    while (!differs(end - Word))
        end -= Word;
    while (a[first] == b[first])
        ++first;
    while (a[end - 1] == b[end - 1])
        --end;
}

// The rectangles, a band of rows at most each, in which picture differs from earlier.
void ChangedRects(const uint8_t *picture, const uint8_t *earlier,
                  std::vector<machine::PixelRect> &changed) {
    changed.clear();
    for (int top = 0; top < ScreenHeight; top += BandRows) {
        int left = ScreenWidth, right = 0, firstRow = -1, lastRow = -1;
        for (int y = top; y < std::min(top + BandRows, ScreenHeight); ++y) {
            const std::size_t row = std::size_t(y) * ScreenWidth;
            if (std::memcmp(picture + row, earlier + row, ScreenWidth) == 0)
                continue;
            int first = 0, end = 0;
            DifferingColumns(picture + row, earlier + row, first, end);
            left = std::min(left, first);
            right = std::max(right, end);
            if (firstRow < 0)
                firstRow = y;
            lastRow = y;
        }
        if (firstRow < 0)
            continue;
        const machine::PixelRect band{left, firstRow, right - left, lastRow - firstRow + 1};
        // A band that goes on from the one above over the same columns joins it, so a picture
        // that changed all over is one rectangle (the window pays for each). Bands of different
        // columns stay apart: joined, they would draw more than they save.
        if (!changed.empty()) {
            machine::PixelRect &above = changed.back();
            if (above.Y + above.Height == band.Y && above.X == band.X &&
                above.Width == band.Width) {
                above.Height += band.Height;
                continue;
            }
        }
        changed.push_back(band);
    }
}

} // namespace

namespace machine {

void EnablePresenting(bool enabled) { shown.Enabled = enabled; }

void WaitPoint() {
    if (!shown.Enabled)
        return;
    shown.LastShown = Now();
    std::lock_guard lock(shown.Mutex);
    CaptureForWindow();
}

void SetFrameNotifier(void (*notify)()) { shown.Notify = notify; }

bool TakeFrame(WindowFrame &frame) {
    std::lock_guard lock(shown.Mutex);
    if (ProgramBusyFor(BusyMilliseconds))
        CopyFramebufferIfChanged();
    if (frame.Version == shown.Version)
        return false;
    ChangedRects(shown.Pixels.data(), frame.Pixels, frame.Changed);
    std::memcpy(frame.Pixels, shown.Pixels.data(), FramePixels);
    frame.Version = shown.Version;
    return true;
}

int32_t LookIntervalMilliseconds() {
    return ProgramBusyFor(BusyMilliseconds) ? BusyLookMilliseconds : RestingLookMilliseconds;
}

bool CaptureFrame() {
    std::lock_guard lock(shown.Mutex);
    return CopyFramebufferIfChanged();
}

bool ProgramBusyFor(int32_t milliseconds) {
    return Now() - shown.LastShown > int64_t(milliseconds) * 1'000'000;
}

std::mutex &ShownFrameMutex() { return shown.Mutex; }

const uint8_t *ShownFramePixels() { return shown.Pixels.data(); }

uint64_t ShownFrameVersion() { return shown.Version; }

void ResetPresenting() {
    std::lock_guard lock(shown.Mutex);
    shown.Enabled = false;
    shown.Pixels.fill(0);
    shown.CapturedVersion = ~uint64_t(0);
    shown.LastCapture = {};
    shown.LastShown = 0;
    ++shown.Version;
}

} // namespace machine

void FrameComplete() {
    using namespace machine;
    if (!shown.Enabled)
        return;
    shown.LastShown = Now();
    std::unique_lock lock(shown.Mutex);
    const auto sinceCapture = Clock::now() - shown.LastCapture;
    if (sinceCapture < DisplayFrameInterval) {
        lock.unlock();
        std::this_thread::sleep_for(DisplayFrameInterval - sinceCapture);
        lock.lock();
    }
    CaptureForWindow();
}
