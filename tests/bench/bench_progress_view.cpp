// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What showing the progress costs the hard-disk sequential phases: the program's own test
// (HddSequentialTest: the write of BLOCKS blocks of 65 535 bytes, the 100 reads of 64 KB and of
// 32 KB, each counted into the progress) while a second thread plays the window's loop as
// window_loop.cpp runs it: it waits for as long as its WindowPicture says, takes the picture,
// composes the bar over it when due and draws what changed into a 1280 x 960 output at scale 2,
// converting palette indices to 32-bit pixels as the SDL back end does. Progress on is a
// WindowPicture that shows it; off (KORVENA_PROGRESS=off) one that does not, the window still
// looking for pictures at its pace. The two alternate (ABBA) round after round; each round's
// ratio of on over off is paired. Goal: within 1 %. Left out: what X does with the drawn
// rectangles, and the title set when the percentage changes.
//
//   bench_progress_view [--at-once] DIR [BLOCKS] [ROUNDS]
//       DIR: an existing directory on the device to measure; BLOCKS: the write phase's blocks
//       (3000, 197 MB); ROUNDS (100). The window shows a phase's bar only after its first second;
//       --at-once puts the window's clock that second ahead, so the bar is drawn from the start of
//       every phase, the short ones too (the most the drawing can cost).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <time.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/hard_disk.h"
#include "bench_statistics.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/backend.h"
#include "platform/machine/host_clock.h"
#include "platform/machine/present.h"
#include "platform/machine/progress.h"
#include "platform/machine/progress_view.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"

namespace {

constexpr int OutputWidth = 1280, OutputHeight = 960;

// The window's side: the loop of RunWindowed and ShowNewFrame, with ShowFrame's drawing into an
// output of its own instead of the window's surface.
class WindowThread {
public:
    explicit WindowThread(uint64_t clockLead)
        : lead_(clockLead), fit_(machine::FitPicture(OutputWidth, OutputHeight)),
          output_(std::size_t(OutputWidth) * OutputHeight) {
        for (uint8_t index = 0; index < 16; ++index)
            colours_[index] = 0xFF000000u | PaletteRgb(index); // ARGB8888, as SDL maps them
        thread_ = std::thread([this] { Run(); });
    }
    ~WindowThread() {
        quit_ = true;
        thread_.join();
    }
    void ShowProgress(bool on) { progressOn_ = on; }
    // Pictures drawn with the bar over them since the last call.
    uint64_t TakeBarsDrawn() { return barsDrawn_.exchange(0); }
    // The thread's CPU time, sleeps aside, since the last call, in milliseconds.
    double TakeBusyMilliseconds() { return double(busyNanoseconds_.exchange(0)) / 1e6; }

private:
    uint64_t Now() const { return MonotonicNanoseconds() + lead_; }

    static uint64_t CpuNanoseconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return uint64_t(now.tv_sec) * 1'000'000'000 + uint64_t(now.tv_nsec);
    }

    void Run() {
        uint64_t start = CpuNanoseconds();
        while (!quit_) {
            machine::WindowPicture &picture = progressOn_ ? on_ : off_;
            const int32_t wait =
                picture.WaitMilliseconds(Now(), machine::LookIntervalMilliseconds());
            busyNanoseconds_ += CpuNanoseconds() - start;
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            start = CpuNanoseconds();
            machine::Frame frame;
            if (!picture.Update(Now(), frame))
                continue;
            for (const machine::PixelRect &rect : frame.Changed)
                machine::ScalePicture(frame.Pixels, rect, fit_, colours_, output_.data(),
                                      OutputWidth);
            if (frame.Pixels != picture.Taken())
                ++barsDrawn_;
            picture.TakeTitleChange();
        }
    }

    const uint64_t lead_;
    const machine::PictureFit fit_;
    uint32_t colours_[16] = {};
    std::vector<uint32_t> output_;
    machine::WindowPicture on_{true}, off_{false};
    std::atomic<bool> progressOn_ = false, quit_ = false;
    std::atomic<uint64_t> barsDrawn_ = 0, busyNanoseconds_ = 0;
    std::thread thread_;
};

struct PhaseTimes {
    std::vector<double> On, Off;
};

// One run of the test's sequential phases, their times kept where the progress was on or off.
void RunPhases(WindowThread &window, bool on, PhaseTimes (&times)[3], uint64_t &bars,
               double (&busy)[2]) {
    window.ShowProgress(on);
    HddSequentialTest();
    // The seconds the state keeps for the history: the write's, the 64K reads', the 32K reads'.
    const double seconds[3] = {App.SeqSeconds[3], App.SeqSeconds[1], App.SeqSeconds[2]};
    for (int phase = 0; phase < 3; ++phase)
        (on ? times[phase].On : times[phase].Off).push_back(seconds[phase]);
    const uint64_t drawn = window.TakeBarsDrawn();
    if (on)
        bars += drawn;
    busy[on] += window.TakeBusyMilliseconds();
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const bool atOnce = !args.empty() && args.front() == "--at-once";
    if (atOnce)
        args.erase(args.begin());
    if (args.empty()) {
        std::fprintf(stderr, "usage: %s [--at-once] DIR [BLOCKS] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory = args[0];
    const int blocks = args.size() > 1 ? std::atoi(std::string(args[1]).c_str()) : 3000;
    const int rounds = args.size() > 2 ? std::atoi(std::string(args[2]).c_str()) : 100;
    if (blocks < 1 || blocks > 65535 || rounds < 1) {
        std::fprintf(stderr, "%s: BLOCKS is 1 to 65535, ROUNDS at least 1\n", argv[0]);
        return 2;
    }
    headless::Reset();
    headless::UseRealClock(); // the window's pace and the bar's start on the host's clock
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    ClearAppState();
    InitAppState();
    App.HddBlocks = uint16_t(blocks);
    SetDrive(App.HddLetter, directory.string());
    progress::AllowStop(true); // as in a run: the flag is looked at, never set

    PhaseTimes times[3];
    uint64_t bars = 0;
    double busy[2] = {}; // the window thread's CPU milliseconds, progress off and on
    {
        WindowThread window(atOnce ? machine::ProgressDelayNanoseconds : 0);
        for (int round = 0; round < rounds; ++round) {
            // ABBA: neither side always runs first on a device that warms up or tires.
            const bool onFirst = round % 2 == 0;
            RunPhases(window, onFirst, times, bars, busy);
            RunPhases(window, !onFirst, times, bars, busy);
        }
    }
    File file;
    Assign(file, HddTestFileName());
    Erase(file);

    std::printf("%s: %d blocks of 65535 bytes written, 100 reads of 64 KB and of 32 KB; %d rounds "
                "each side, alternating; the bar %s; %.1f bars drawn a round with progress on\n",
                directory.c_str(), blocks, rounds,
                atOnce ? "from each phase's start" : "after a phase's first second",
                double(bars) / rounds);
    std::printf("the window thread's CPU time a round: %.3f ms with progress on, %.3f ms off\n",
                busy[1] / rounds, busy[0] / rounds);
    // Ratios of the times, on over off: above 1 showing the progress costs time. The paired ratio
    // is each round's; its quartiles show how far the device's noise reaches.
    std::printf("%-10s %10s %10s %9s %13s %19s\n", "phase", "on MB/s", "off MB/s", "ratio",
                "paired ratio", "quartiles");
    const char *const names[3] = {"64K write", "64K read", "32K read"};
    const double bytes[3] = {double(blocks) * 65535, 100.0 * 65535, 100.0 * 32768};
    for (int phase = 0; phase < 3; ++phase) {
        const PhaseTimes &t = times[phase];
        std::vector<double> paired;
        for (std::size_t i = 0; i < t.On.size(); ++i)
            paired.push_back(t.On[i] / t.Off[i]);
        const double on = Median(t.On), off = Median(t.Off);
        std::printf("%-10s %10.1f %10.1f %9.4f %13.4f %9.4f - %.4f\n", names[phase],
                    bytes[phase] / on / 1e6, bytes[phase] / off / 1e6, on / off, Median(paired),
                    Quantile(paired, 0.25), Quantile(paired, 0.75));
    }
    return 0;
}
