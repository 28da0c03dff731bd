// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The machine's run in a window over a stand-in back end (this file defines backend.h's
// functions): the speaker's audio device, never opened with KORVENA_SOUND=off, and the running
// phase's progress in the window's pictures and title, never in the program's own picture, and
// nowhere with KORVENA_PROGRESS=off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/machine/backend.h"
#include "platform/machine/host_clock.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/present.h"
#include "platform/machine/progress.h"
#include "platform/machine/services.h"

namespace {

// What the window did, as the stand-in back end saw it.
struct Window {
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Woken = false;
    std::vector<std::string> Titles;
    std::atomic<int> AudioOpened = 0;
    std::atomic<int> Waits = 0;
    std::atomic<int> FramesWithBar = 0;
    std::atomic<int> Frames = 0;
};
Window window;

// The bar's top left corner and colour, from the area the hard-disk test gives in the default
// door (under the progress lines, in the door's colours).
constexpr int BarLeft = 40 + 545 / 3 + 10, BarTop = 140 + 100;

progress::Area DoorArea() {
    progress::Area area;
    area.Left = BarLeft;
    area.Right = 40 + 545 - 20;
    area.Top = BarTop;
    area.Bottom = 140 + 140;
    area.Bar = Blue;
    area.Background = LightGray;
    area.Text = Magenta;
    return area;
}

std::vector<std::string> Titles() {
    std::lock_guard lock(window.Mutex);
    return window.Titles;
}

// The program waits (and so lets the window look) until condition holds, for 10 s at most.
template <typename Condition> bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Delay(10);
    }
    return true;
}

// The window's loop has looked a few times more from now on.
bool WindowLookedAgain() {
    const int from = window.Waits;
    return WaitUntil([from] { return window.Waits >= from + 3; });
}

uint8_t ProgramPixel(int x, int y) {
    std::lock_guard lock(machine::ShownFrameMutex());
    return machine::ShownFramePixels()[y * ScreenWidth + x];
}

// What the program bodies saw, checked once the run is over.
struct Seen {
    bool Waited = false;
    bool ProgramPictureHadBar = true;
};
Seen seen;

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KORVENA_SOUND");
        unsetenv("KORVENA_PROGRESS");
        std::lock_guard lock(window.Mutex);
        window.Titles.clear();
        window.AudioOpened = 0;
        window.FramesWithBar = 0;
        window.Frames = 0;
        seen = {};
    }
    void TearDown() override {
        unsetenv("KORVENA_SOUND");
        unsetenv("KORVENA_PROGRESS");
        machine::ResetPresenting();
    }
};

// The about screen's beep, then as long as the window takes to open the audio device (or, with
// the sound off, a few of its looks).
void Beep() {
    Sound(1000);
    Delay(10);
    NoSound();
    seen.Waited = std::getenv("KORVENA_SOUND") ? WindowLookedAgain()
                                               : WaitUntil([] { return window.AudioOpened > 0; });
}

TEST_F(WindowRun, TheSpeakerOpensTheAudioDeviceAtItsFirstTone) {
    EXPECT_EQ(machine::RunWindowed(Beep), 0);
    EXPECT_TRUE(seen.Waited);
    EXPECT_EQ(window.AudioOpened, 1);
}

TEST_F(WindowRun, SoundOffOpensNoAudioDevice) {
    setenv("KORVENA_SOUND", "off", 1);
    EXPECT_EQ(machine::RunWindowed(Beep), 0);
    EXPECT_TRUE(seen.Waited);
    EXPECT_EQ(window.AudioOpened, 0);
}

// A phase half done: after a second the window shows the bar and "Korvena - 50 %"; the program's
// own picture (what snapshots save) never has it; the phase's end takes both away.
void HalfDonePhase() {
    progress::Begin(DoorArea(), 100 * 65535);
    progress::Count(50 * 65535);
    const std::string percent = "Korvena - 50 %";
    seen.Waited = WaitUntil([&] {
        const std::vector<std::string> titles = Titles();
        return !titles.empty() && titles.back() == percent && window.FramesWithBar > 0;
    });
    seen.ProgramPictureHadBar =
        ProgramPixel(BarLeft, BarTop) == Blue || GetPixel(BarLeft, BarTop) == Blue;
    progress::End();
    seen.Waited = seen.Waited && WaitUntil([] {
                      const std::vector<std::string> titles = Titles();
                      return !titles.empty() && titles.back() == "Korvena";
                  });
}

TEST_F(WindowRun, ThePhasesProgressInTheWindowsPicturesAndTitle) {
    EXPECT_EQ(machine::RunWindowed(HalfDonePhase), 0);
    EXPECT_TRUE(seen.Waited);
    EXPECT_FALSE(seen.ProgramPictureHadBar);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Korvena - 50 %", "Korvena"}));
    EXPECT_GT(window.FramesWithBar, 0);
}

// With the progress off, a phase that runs well past a second shows nothing.
void LongPhase() {
    progress::Begin(DoorArea(), 100 * 65535);
    progress::Count(50 * 65535);
    const uint64_t start = progress::Read().StartNanoseconds;
    seen.Waited = WaitUntil([start] { return MonotonicNanoseconds() > start + 1'300'000'000; }) &&
                  WindowLookedAgain();
    progress::End();
}

TEST_F(WindowRun, ProgressOffShowsNoBarAndNoPercentage) {
    setenv("KORVENA_PROGRESS", "off", 1);
    EXPECT_EQ(machine::RunWindowed(LongPhase), 0);
    EXPECT_TRUE(seen.Waited);
    EXPECT_TRUE(Titles().empty());
    EXPECT_GT(window.Frames, 0);
    EXPECT_EQ(window.FramesWithBar, 0);
}

} // namespace

// --- The stand-in back end ---

namespace backend {

bool OpenDisplay(std::string &) { return true; }
bool UsableDisplaySize(int &, int &) { return false; }
bool OpenWindow(int, std::string &) { return true; }

void SetWindowTitle(const std::string &title) {
    std::lock_guard lock(window.Mutex);
    window.Titles.push_back(title);
}

void WaitForEvents(int32_t milliseconds) {
    std::unique_lock lock(window.Mutex);
    window.Wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                         [] { return window.Woken; });
    window.Woken = false;
    ++window.Waits;
}

void WakeWindow() {
    std::lock_guard lock(window.Mutex);
    window.Woken = true;
    window.Wake.notify_all();
}

void ShowFrame(const machine::Frame &frame) {
    ++window.Frames;
    if (frame.Pixels[BarTop * ScreenWidth + BarLeft] == Blue)
        ++window.FramesWithBar;
}

void WarpCursor(int16_t, int16_t) {}
void OpenAudio() { ++window.AudioOpened; }
void ShowEndMessage(std::string_view, const std::string &) {}
void HideWindow() {}
void CloseWindow() {}

} // namespace backend
