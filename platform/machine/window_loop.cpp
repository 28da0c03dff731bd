// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The run in a window, whatever the window system: the program on a thread of its own, and on
// this one the loop that waits for the window's events and shows each new picture with the
// running test's progress over it, carries the program's cursor warp, opens the speaker when it
// is first used and answers SIGUSR1; and the ends of a run (the program's, the window closed, the
// display lost). The window system's part is in backend.h.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <pthread.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/backend.h"
#include "platform/machine/host_clock.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/present.h"
#include "platform/machine/progress_view.h"
#include "platform/runtime/errors/printable.h"
#include "platform/runtime/files/error_report.h"
#include "platform/runtime/files/partial_file.h"
#include "platform/runtime/options/settings.h"

namespace {

// The title of the message box that shows an error which ended the program.
constexpr const char *EndMessageTitle = "Korvena stopped";

// KORVENA_FRAME_LOG=FILE: the moment each new picture reached the window, in seconds from the
// start, and the picture's number (a gap in the numbers is a picture the window never showed),
// one a line as it happens; how the window's pace is measured.
struct FrameLog {
    FILE *Out = nullptr;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};
FrameLog frameLog;

void OpenFrameLog() {
    const std::string path = SettingValue(Setting::FrameLog);
    if (path.empty())
        return;
    frameLog.Out = std::fopen(path.c_str(), "w");
    if (!frameLog.Out)
        std::fprintf(stderr, "korvena: cannot write the frame log %s\n", Printable(path).c_str());
}

void NoteShownFrame(uint64_t version) {
    if (!frameLog.Out)
        return;
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - frameLog.Start;
    std::fprintf(frameLog.Out, "%.6f %llu\n", since.count(), (unsigned long long)version);
    std::fflush(frameLog.Out);
}

// KORVENA_SCALE, or the largest whole scale at which the picture fits the desktop; a setting
// larger than that is lowered to it.
int ChooseScale() {
    int width = 0, height = 0;
    const bool desktopKnown = backend::UsableDisplaySize(width, height);
    const int fits =
        desktopKnown ? std::max(1, std::min(width / ScreenWidth, height / ScreenHeight)) : 1;
    // The rule of --scale, which writes this setting: digits only, no sign and no blanks.
    int scale = 0;
    if (!ParseScale(SettingValue(Setting::Scale), scale))
        return fits;
    if (!desktopKnown || scale <= fits)
        return scale;
    std::fprintf(stderr, "korvena: scale %d does not fit the desktop (%d x %d); using %d\n", scale,
                 width, height, fits);
    return fits;
}

// The picture the window shows, as a PNG.
void SaveShownFrame(const std::string &path) {
    std::vector<uint8_t> pixels(std::size_t(ScreenWidth) * ScreenHeight);
    {
        std::lock_guard lock(machine::ShownFrameMutex());
        std::copy_n(machine::ShownFramePixels(), pixels.size(), pixels.begin());
    }
    WritePalettePng(path, pixels.data());
}

std::atomic<bool> programEnded = false;
std::atomic<int> programCode = 0;

void RunOnProgramThread(ProgramBody body) {
    int code = 1;
    try {
        code = machine::RunBody(body);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "korvena: internal error: %s\n", error.what());
    }
    programCode = code;
    programEnded = true;
    backend::WakeWindow();
}

// KORVENA_SOUND=off, KORVENA_PROGRESS=off: the window opens no audio device, shows no progress.
bool SettingOff(Setting which) { return SettingValue(which) == "off"; }

std::unique_ptr<machine::WindowPicture> windowPicture;

// Shows the picture last taken and the progress over it, where either is new, and the title
// that goes with them.
void ShowNewFrame() {
    const uint64_t version = windowPicture->Version();
    machine::Frame frame;
    if (!windowPicture->Update(MonotonicNanoseconds(), frame))
        return;
    backend::ShowFrame(frame);
    if (windowPicture->Version() != version)
        NoteShownFrame(windowPicture->Version());
    if (windowPicture->TakeTitleChange())
        backend::SetWindowTitle(windowPicture->Title());
}

} // namespace

namespace machine {

// Closing the window ends the program at once; the program thread is not unwound, so a test file
// it is writing is removed here. The window goes first: a process ends only once each of its
// threads has left the kernel, and a write to a stalled drive (FUSE, NFS) does not leave it before
// the drive answers, while the window would stay on the screen. Hidden, not destroyed: the
// program thread may still wake it.
void WindowClosed() {
    backend::HideWindow();
    RemovePartialFile();
    if (!SnapshotPath().empty())
        SaveShownFrame(SnapshotPath());
    std::fflush(stdout);
    _exit(0);
}

// Ends at once: a normal exit's clean-up would destroy the statics under the running program
// thread, and could crash it.
void DisplayLost() {
    std::fputs("korvena: the connection to the display was lost\n", stderr);
    RemovePartialFile();
    std::fflush(stdout);
    _exit(1);
}

int RunWindowed(ProgramBody body) {
    OpenFrameLog();
    std::string why;
    if (!backend::OpenDisplay(why)) {
        std::fprintf(stderr,
                     "korvena: cannot open a window: %s\n"
                     "korvena: without a display, run it as korvena --headless\n",
                     why.c_str());
        return 1;
    }
    if (!backend::OpenWindow(ChooseScale(), why)) {
        std::fprintf(stderr, "korvena: cannot open a window: %s\n", why.c_str());
        backend::CloseWindow();
        return 1;
    }
    windowPicture = std::make_unique<WindowPicture>(!SettingOff(Setting::Progress));
    const bool soundOn = !SettingOff(Setting::Sound);
    programEnded = false;
    SetFrameNotifier(backend::WakeWindow);
    StartMachine(BackEnd::Window);
    CatchSnapshotSignal();
    std::thread program(RunOnProgramThread, body);
    pthread_setname_np(program.native_handle(), "program");

    bool audioOpened = false;
    while (!programEnded) {
        // A new picture or the program's end wakes the loop before the interval is over; the
        // progress, when due, ends it early too.
        backend::WaitForEvents(
            windowPicture->WaitMilliseconds(MonotonicNanoseconds(), LookIntervalMilliseconds()));
        if (TakeSnapshotRequest())
            SaveShownFrame(SnapshotPath().empty() ? DefaultSnapshotFile : SnapshotPath());
        int16_t x = 0, y = 0;
        if (TakeWarpRequest(x, y))
            backend::WarpCursor(x, y);
        if (soundOn && !audioOpened && SpeakerUsed()) {
            audioOpened = true;
            backend::OpenAudio();
        }
        ShowNewFrame();
    }
    program.join();
    windowPicture->StopProgress(); // a run the program left unended shows nothing now
    SetFrameNotifier(nullptr);
    CaptureFrame(); // what the program drew last, even without a wait after it
    if (!SnapshotPath().empty())
        SaveShownFrame(SnapshotPath());
    // Started from the desktop there is no terminal for the error's line: the window says it.
    if (const std::string message = TakeEndMessage(); !message.empty()) {
        ShowNewFrame();
        backend::ShowEndMessage(EndMessageTitle, message);
    }
    backend::CloseWindow();
    return programCode;
}

} // namespace machine
