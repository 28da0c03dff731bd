// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-pictures DIR: the README's pictures, taken by the headless machine while the whole
// program runs under a script: the intro, the main screen, the open hard-disk door and the
// results door after a real sequential test on a temporary C:; then the device tests' results
// door drawn over that one with a virtio disk's figures.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/device_results_door.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/machine.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/options/settings.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;

// Polls into the intro at which the word KORVENA has come back and turns (stepped clock).
constexpr uint64_t IntroPicturePoll = 2600;
constexpr int16_t HddIconX = 167, HddIconY = 45;
constexpr int16_t ExitX = 30, ExitY = 30;

enum class Step { Intro, MainScreen, OpenDoor, PointAtItem, DoorShown, RunTest, Results, Leave };

struct Script {
    fs::path Output;
    Step Now = Step::Intro;
    uint32_t PassesInStep = 0;
    bool ArrowSeen = false;
    bool Failed = false;
    std::vector<uint8_t> UnderDoor; // the hard-disk door, over which the device door is drawn
};
Script script;

uint8_t Pixel(int x, int y) { return FramebufferPixels()[y * ScreenWidth + x]; }

// The pointer step's arrow, drawn at the pointer while a pass waits for its frame.
bool ArrowShown() {
    const machine::PointerState pointer = headless::Pointer();
    return Pixel(pointer.X, pointer.Y) == Red && Pixel(pointer.X - 4, pointer.Y + 9) == Red &&
           Pixel(pointer.X + 4, pointer.Y + 9) == Red;
}

void Save(const char *name) {
    const fs::path path = script.Output / name;
    if (!SaveFramebufferPng(path.string()))
        script.Failed = true;
    else
        std::printf("korvena-pictures: %s\n", path.c_str());
}

void Next(Step step) {
    script.Now = step;
    script.PassesInStep = 0;
}

// Runs while a pass shows its arrow: a press set now is read by the next pass.
void OnPass() {
    const machine::PointerState pointer = headless::Pointer();
    if (pointer.Buttons != 0)
        headless::SetPointer(pointer.X, pointer.Y, 0);
    ++script.PassesInStep;
    switch (script.Now) {
    case Step::MainScreen:
        if (script.PassesInStep == 1)
            headless::SetPointer(HddIconX, HddIconY, 0);
        if (script.PassesInStep == 20) {
            Save("main-screen.png");
            headless::SetPointer(HddIconX, HddIconY, 1);
            Next(Step::OpenDoor);
        }
        break;
    case Step::OpenDoor:
        if (script.PassesInStep == 3) {
            // "Sequental Read", the door's first item, with the pointer on it.
            const int16_t x = int16_t(App.DoorRect.X + 70), y = int16_t(App.DoorRect.Y + 52);
            headless::SetPointer(x, y, 0);
            Next(Step::PointAtItem);
        }
        break;
    case Step::PointAtItem:
        if (script.PassesInStep == 10) {
            Save("hdd-door.png");
            // The pointer's arrow lies where the device door covers it.
            script.UnderDoor.assign(FramebufferPixels(),
                                    FramebufferPixels() + ScreenWidth * ScreenHeight);
            // The test's figures are the device's: from here the host's clock times them.
            headless::UseRealClock();
            headless::SetPointer(pointer.X, pointer.Y, 1);
            Next(Step::RunTest);
        }
        break;
    case Step::Results:
        if (script.PassesInStep == 5) {
            // The click opens the exit door, which takes the 'y' typed once it is up (a key
            // typed before would be the main screen's).
            headless::SetPointer(ExitX, ExitY, 1);
            Next(Step::Leave);
        }
        break;
    default:
        break;
    }
}

// The results door: its blue title band and its grey body where the main screen is dark grey.
bool ResultsDoorShown() {
    return Pixel(300, 110) == Blue && Pixel(590, 390) == LightGray && Pixel(22, 390) == LightGray;
}

// The exit door: its blue title strip over its grey body and dark grey answer boxes.
bool ExitDoorShown() {
    return Pixel(400, 190) == Blue && Pixel(400, 260) == LightGray && Pixel(333, 322) == DarkGray;
}

void OnPoll() {
    if (script.Now == Step::Leave) {
        if (ExitDoorShown() && headless::PendingKeys() == 0)
            headless::PushKey('y');
        return;
    }
    if (script.Now == Step::Intro) {
        if (headless::PollCount() == IntroPicturePoll) {
            Save("intro-word.png");
            headless::PushKey('k'); // cuts the intro short
        }
        if (App.IoBuffer != nullptr && headless::Pointer().RatioX == 8)
            Next(Step::MainScreen);
        return;
    }
    if (script.Now == Step::RunTest && ResultsDoorShown()) {
        Save("results-door.png");
        headless::TypeWhenAsked(" "); // the door answers only a key typed once it is up
        Next(Step::Results);
        return;
    }
    const bool arrow = ArrowShown();
    if (arrow && !script.ArrowSeen)
        OnPass();
    script.ArrowSeen = arrow;
}

// A C: of its own in a temporary directory, with the intro's models.
fs::path MakeDriveC() {
    char pattern[] = "/tmp/korvena-pictures-XXXXXX";
    const fs::path drive = mkdtemp(pattern);
    fs::create_directories(drive / "tp" / "3dobjs");
    for (const auto &model : fs::directory_iterator(KORVENA_MODELS_DIR))
        if (model.path().extension() == ".3d")
            fs::copy_file(model.path(), drive / "tp" / "3dobjs" / model.path().filename());
    return drive;
}

// The device tests' door as it follows a run on a virtio disk (ext4, direct I/O, io_uring) from
// the hard-disk door: each job's best pass, its IOPS those of its block size.
void SaveDeviceDoor() {
    struct Job {
        const char *Label;
        double Megabytes;
        double BlockBytes;
    };
    constexpr Job jobs[8] = {
        {"SEQ1M Q8T1 Read", 4903.2, 1 << 20}, {"SEQ1M Q8T1 Write", 2100.4, 1 << 20},
        {"SEQ1M Q1T1 Read", 1500.7, 1 << 20}, {"SEQ1M Q1T1 Write", 1200.3, 1 << 20},
        {"RND4K Q32T1 Read", 798.72, 4096},   {"RND4K Q32T1 Write", 400.1, 4096},
        {"RND4K Q1T1 Read", 120.4, 4096},     {"RND4K Q1T1 Write", 90.2, 4096},
    };
    DeviceDoorFigures figures;
    for (std::size_t k = 0; k < 8; ++k) {
        const double bytesPerSecond = jobs[k].Megabytes * 1e6;
        figures.Rows[k] = {jobs[k].Label, bytesPerSecond, bytesPerSecond / jobs[k].BlockBytes,
                           k % 2 == 1, FigureMark::Measured};
    }
    headless::Reset();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    for (std::size_t i = 0; i < script.UnderDoor.size(); ++i)
        PutPixel(int16_t(i % ScreenWidth), int16_t(i / ScreenWidth), script.UnderDoor[i]);
    headless::TypeWhenAsked(" ");
    ShowDeviceResultsDoor(figures);
    Save("device-door.png");
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvena-pictures DIRECTORY\n");
        return 2;
    }
    script.Output = argv[1];
    fs::create_directories(script.Output);
    // The pictures' test run is no run of the user's: it stays out of the history.
    SetSetting(std::string(RowOf(Setting::History).Name), "off");
    headless::Reset();
    const fs::path drive = MakeDriveC();
    SetDrive('c', drive.string());
    headless::SetPollHook(OnPoll);
    const int code = RunHeadless(KorvenaMain);
    headless::SetPollHook(nullptr);
    fs::remove_all(drive);
    if (code == 0 && script.Now == Step::Leave)
        SaveDeviceDoor();
    if (code != 0 || script.Now != Step::Leave || script.Failed) {
        std::fprintf(stderr, "korvena-pictures: the script stopped early (exit code %d)\n", code);
        return 1;
    }
    return 0;
}
