// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a picture shown in the real window costs, part by part, on the X server in DISPLAY: the
// program's copy at its wait, the window loop's look for what changed, and the SDL back end
// drawing it. The program runs on the headless machine (stepped clock) with presenting on; at
// each of its polls this thread plays the window and shows what is new. CPU time of this thread
// for each picture, for the main loop's moving pointer, the whole intro and a picture that
// changes all over: the mean of each part, the total with the copy, and the median total (the
// machine's other load shows less in it). Goal: 0.5 ms a picture at scale 2.
//
//     xvfb-run -s "-screen 0 1280x1024x24" build/bench/bench_present [SCALE]
// (tests/bench/bench_present.sh runs it, then the real program.)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appstate/app_state.h"
#include "engine3d/engine.h"
#include "engine3d/frame_timer.h"
#include "engine3d/intro.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "platform/machine/present.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"

namespace {

double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Costs {
    const char *Name;
    double Take = 0, Show = 0;
    int Pictures = 0;
    std::vector<double> Each; // look and draw of each picture
    double Median() {
        if (Each.empty())
            return 0;
        std::nth_element(Each.begin(), Each.begin() + Each.size() / 2, Each.end());
        return Each[Each.size() / 2];
    }
};

std::unique_ptr<machine::WindowFrame> windowFrame = std::make_unique<machine::WindowFrame>();
Costs *current = nullptr;

// The window loop's part for one look: a new picture taken and drawn, timed; the host's events
// taken too (not timed: they are the X server's, not the picture's).
void LookAsTheWindow() {
    backend::WaitForEvents(0);
    double start = ThreadMilliseconds();
    if (!machine::TakeFrame(*windowFrame))
        return;
    const double taken = ThreadMilliseconds();
    machine::Frame frame;
    frame.Pixels = windowFrame->Pixels;
    frame.Changed = windowFrame->Changed;
    backend::ShowFrame(frame);
    const double shown = ThreadMilliseconds();
    current->Take += taken - start;
    current->Show += shown - taken;
    current->Each.push_back(shown - start);
    ++current->Pictures;
}

// A fresh headless machine with presenting on, drive C: the build tree's (the intro's models),
// and this thread showing the pictures at the program's polls.
void StartMachine(const std::string &drive) {
    headless::Reset();
    SetDrive('c', drive);
    machine::EnablePresenting(true);
    headless::SetPollHook(LookAsTheWindow);
}

constexpr int PointerSteps = 400;

// The main loop's pointer step over the main screen, the pointer moving 2 pixels a pass.
void MovePointer() {
    InitAppState();
    MouseInit();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    MouseReset();
    DrawMainScreen();
    for (int step = 0; step < PointerSteps; ++step) {
        headless::SetPointer(int16_t(100 + 2 * (step % 200)), 300, 0);
        PointerStep();
    }
}

constexpr int IntroPictures = 400;

// The intro as the program plays it, ended by a key once it has shown that many pictures.
void Intro() {
    EngineInit();
    headless::SetPollHook([] {
        LookAsTheWindow();
        if (current->Pictures >= IntroPictures && headless::PendingKeys() == 0)
            headless::PushKey(' ');
    });
    PlayIntro();
}

constexpr int WholePictures = 200;

// Every pixel changes from one picture to the next.
void ChangeAll() {
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    for (int picture = 0; picture < WholePictures; ++picture) {
        SetFillStyle(SolidFill, picture % 2 ? LightBlue : DarkGray);
        Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
        FrameTimer(1);
    }
}

// The program's copy at a wait of a picture that changed in its last pixel, the most it compares.
double CaptureMilliseconds() {
    headless::Reset();
    machine::EnablePresenting(true);
    constexpr int Pictures = 2000;
    const double start = ThreadMilliseconds();
    for (int picture = 0; picture < Pictures; ++picture) {
        PutPixel(ScreenWidth - 1, ScreenHeight - 1, picture % 2 ? White : Black);
        machine::WaitPoint();
    }
    return (ThreadMilliseconds() - start) / Pictures;
}

long ResidentKilobytes() {
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kilobytes = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld", &kilobytes) == 1)
            break;
    if (status)
        std::fclose(status);
    return kilobytes;
}

} // namespace

int main(int argc, char **argv) {
    const int scale = argc > 1 ? std::atoi(argv[1]) : 2;
    std::string why;
    if (!backend::OpenDisplay(why) || !backend::OpenWindow(scale, why)) {
        std::fprintf(stderr, "bench_present: no window: %s\n", why.c_str());
        return 1;
    }
    // C: is the build tree's drive, where the build installs the models; this program lives in
    // the build tree's bench/ folder.
    const std::string drive =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "drive_c")
            .string();

    const double capture = CaptureMilliseconds();
    Costs costs[] = {{"pointer", 0, 0, 0, {}}, {"intro", 0, 0, 0, {}}, {"all over", 0, 0, 0, {}}};
    void (*const bodies[])() = {MovePointer, Intro, ChangeAll};
    std::printf("scale %d, ms of CPU a picture: the program's copy at its wait %.3f, then\n", scale,
                capture);
    std::printf("%-10s %8s %8s %8s %8s %8s\n", "pictures", "shown", "look", "draw", "total",
                "median");
    for (int run = 0; run < 3; ++run) {
        current = &costs[run];
        StartMachine(drive);
        if (RunHeadless(bodies[run]) != 0)
            return 1;
        Costs &c = costs[run];
        const double pictures = c.Pictures > 0 ? c.Pictures : 1;
        std::printf("%-10s %8d %8.3f %8.3f %8.3f %8.3f\n", c.Name, c.Pictures, c.Take / pictures,
                    c.Show / pictures, capture + (c.Take + c.Show) / pictures,
                    capture + c.Median());
    }
    headless::SetPollHook(nullptr);
    std::printf("resident: %ld MB (this program, the engine and the window)\n",
                ResidentKilobytes() / 1024);
    backend::CloseWindow();
    return 0;
}
