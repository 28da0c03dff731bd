// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The machine around the program: the stepped clock and polls, Delay and the speaker log, the
// BIOS video mode, how a run ends, the frames the window is offered, and PNG pictures.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <png.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/present.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"
#include "platform/runtime/errors/run_error.h"

namespace {

class MachineRun : public ::testing::Test {
protected:
    void SetUp() override { headless::Reset(); }
};

struct TimeOfDay {
    uint16_t Hour, Minute, Second, Hundredths;
    bool operator==(const TimeOfDay &) const = default;
};

TimeOfDay ReadTime() {
    TimeOfDay time{};
    GetTime(time.Hour, time.Minute, time.Second, time.Hundredths);
    return time;
}

uint32_t HundredthsOf(const TimeOfDay &time) {
    return ((time.Hour * 60u + time.Minute) * 60u + time.Second) * 100u + time.Hundredths;
}

TEST_F(MachineRun, TheTimeOfDayAdvancesInTimerTicks) {
    // One reading a hundredth for a minute: DOS's clock shows 18.2 steps a second, each of 5 or
    // 6 hundredths, 1 092 in the minute (60 x 1 193 182 / 65 536).
    headless::SetClock(10u * 360000);
    uint32_t last = HundredthsOf(ReadTime()), steps = 0;
    for (int reading = 1; reading < 6000; ++reading) {
        const uint32_t now = HundredthsOf(ReadTime());
        if (now == last)
            continue;
        ++steps;
        EXPECT_TRUE(now - last == 5 || now - last == 6) << now - last << " at " << now;
        last = now;
    }
    EXPECT_NEAR(steps, 1092, 1);
    // The day's last tick, 1 573 039, shows 23:59:59.79; at midnight the count starts again.
    headless::SetClock(24u * 360000 - 1);
    EXPECT_EQ(ReadTime(), (TimeOfDay{23, 59, 59, 79}));
    EXPECT_EQ(ReadTime(), (TimeOfDay{0, 0, 0, 0}));
}

TEST_F(MachineRun, TheFineClockStartsAtNoonAndStepsPerReading) {
    headless::UseFineClock(true);
    EXPECT_EQ(ReadTime(), (TimeOfDay{12, 0, 0, 0}));
    EXPECT_EQ(ReadTime(), (TimeOfDay{12, 0, 0, 1}));
    headless::SetClockStep(0);
    EXPECT_EQ(ReadTime(), (TimeOfDay{12, 0, 0, 2}));
    EXPECT_EQ(ReadTime(), (TimeOfDay{12, 0, 0, 2}));
    headless::SetClock(((18 * 60 + 59) * 60 + 59) * 100 + 99);
    headless::SetClockStep(1);
    EXPECT_EQ(ReadTime(), (TimeOfDay{18, 59, 59, 99}));
    EXPECT_EQ(ReadTime(), (TimeOfDay{19, 0, 0, 0}));
    headless::SetClock(24u * 360000 - 1);
    ReadTime();
    EXPECT_EQ(ReadTime(), (TimeOfDay{0, 0, 0, 0}));
}

TEST_F(MachineRun, TheRealClockIsTheHostsLocalTime) {
    headless::UseRealClock();
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    TimeOfDay time = ReadTime();
    int32_t host = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
    int32_t read = (time.Hour * 60 + time.Minute) * 60 + time.Second;
    EXPECT_LE(std::abs(read - host), 2);
    EXPECT_LT(time.Hundredths, 100);
}

TEST_F(MachineRun, EveryPollRunsTheHookAndIsCounted) {
    int hookCalls = 0;
    headless::SetPollHook([&] {
        ++hookCalls;
        headless::SetPointer(200, 100, 1); // what the hook does is seen by the same poll
    });
    ReadTime();
    KeyPressed();
    Registers state{3, 0, 0, 0};
    Intr(0x33, state);
    EXPECT_EQ(state.CX, 200);
    EXPECT_EQ(state.BX, 1);
    Registers video{0x0F00, 0, 0, 0};
    Intr(0x10, video); // not the mouse: no poll
    IdleWait();
    EXPECT_EQ(hookCalls, 3);
    EXPECT_EQ(headless::PollCount(), 3u);
}

TEST_F(MachineRun, DelayAdvancesTheSteppedClockAndIsLoggedWithTheTones) {
    headless::SetClockStep(0);
    Sound(1000);
    Delay(250);
    NoSound();
    Delay(5);
    Delay(5); // two halves of a hundredth make one
    EXPECT_EQ(headless::Clock(), 12u * 360000 + 26);
    std::vector<machine::SpeakerEvent> log = headless::SpeakerLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].Hertz, 1000);
    EXPECT_EQ(log[0].Time, 12u * 360000);
    EXPECT_EQ(log[1].Hertz, 0xFFFF);
    EXPECT_EQ(log[1].Delay, 250);
    EXPECT_EQ(log[2].Hertz, 0);
    EXPECT_EQ(log[2].Time, 12u * 360000 + 25);
    EXPECT_EQ(log[4].Delay, 5);
}

TEST_F(MachineRun, ATonePlaysAsASquareWaveForAsLongAsItLasted) {
    Sound(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    NoSound();
    std::vector<int16_t> samples(8000);
    machine::FillSpeakerSamples(samples.data(), samples.size(), 8000);
    int sounding = 0, changes = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sounding += samples[i] != 0;
        changes += i > 0 && samples[i] != samples[i - 1] && samples[i] != 0 && samples[i - 1] != 0;
    }
    EXPECT_GE(sounding, 160); // at least the 20 ms at 8000 samples a second
    EXPECT_LT(sounding, 800);
    EXPECT_NEAR(changes, sounding * 2000 / 8000, 4); // 1000 Hz: two edges per period
}

TEST_F(MachineRun, TheBiosVideoModeFollowsTheGraphicsMode) {
    EXPECT_EQ(Mem(0x40, 0x49), 3);
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    EXPECT_EQ(Mem(0x40, 0x49), 0x12);
    EXPECT_EQ(Mem(0x40, 0x48), 0);
    EXPECT_EQ(Mem(0xB800, 0x49), 0);
    headless::Reset();
    EXPECT_EQ(Mem(0x40, 0x49), 3);
}

TEST_F(MachineRun, TheCoprocessorIsThereUnlessATestTakesItAway) {
    EXPECT_TRUE(CoprocessorPresent());
    headless::SetCoprocessorPresent(false);
    EXPECT_FALSE(CoprocessorPresent());
    headless::Reset();
    EXPECT_TRUE(CoprocessorPresent());
}

// "Runtime error NNN at SSSS:OOOO." and CR LF, the place in upper-case hexadecimal.
bool IsReport(const std::string &output, const std::string &number) {
    std::string start = "Runtime error " + number + " at ";
    if (output.size() != start.size() + 9 + 3 || output.compare(0, start.size(), start) != 0)
        return false;
    std::string place = output.substr(start.size(), 9);
    for (std::size_t i = 0; i < place.size(); ++i)
        if (i == 4 ? place[i] != ':' : !std::isxdigit(place[i]) || std::islower(place[i]))
            return false;
    return output.compare(output.size() - 3, 3, ".\r\n") == 0;
}

struct EndCase {
    const char *Name;
    ProgramBody Body;
    int Code;
    const char *Report; // the error number of the report on stdout, or nothing on stdout
};
const EndCase EndCases[] = {
    {"normal end", [] {}, 0, nullptr},
    {"Halt(0)", [] { Halt(0); }, 0, nullptr},
    {"Halt(7)", [] { Halt(7); }, 7, nullptr},
    {"run-time error", [] { RaiseRunError(DosErrorCode::DriveNotReady); }, 152, "152"},
    {"heap overflow", [] { RaiseRunError(DosErrorCode::HeapOverflow); }, 203, "203"},
    {"script ran out", [] { ReadKey(); }, machine::ScriptExhaustedCode, nullptr},
};

TEST_F(MachineRun, ARunEndsWithItsExitCodeAndReport) {
    for (const EndCase &row : EndCases) {
        SCOPED_TRACE(row.Name);
        headless::Reset();
        headless::SetIdlePollLimit(10);
        testing::internal::CaptureStdout();
        int code = RunHeadless(row.Body);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, row.Code);
        if (row.Report)
            EXPECT_TRUE(IsReport(output, row.Report)) << output;
        else
            EXPECT_EQ(output, "");
    }
}

class Presenting : public MachineRun {
protected:
    void SetUp() override {
        MachineRun::SetUp();
        machine::EnablePresenting(true);
    }
    void TearDown() override { machine::ResetPresenting(); }
    static uint8_t Shown(int x, int y) {
        std::lock_guard lock(machine::ShownFrameMutex());
        return machine::ShownFramePixels()[y * ScreenWidth + x];
    }
};

// The program's pointer is on the screen only while it waits; the window must show it then, and
// not the moment after it was taken off.
TEST_F(Presenting, TheWindowIsOfferedTheFrameWhileTheProgramWaits) {
    PutPixel(100, 100, Red); // the pointer, drawn
    ReadTime();              // the frame timer's start: a clock reading, no wait yet
    EXPECT_EQ(Shown(100, 100), Black);
    IdleWait(); // its wait
    EXPECT_EQ(Shown(100, 100), Red);
    uint64_t version = machine::ShownFrameVersion();

    PutPixel(100, 100, Black); // restored after the wait
    KeyPressed();              // polls in passing, between two drawings
    ReadTime();
    Registers mouse;
    mouse.AX = 3;
    Intr(0x33, mouse);
    EXPECT_EQ(Shown(100, 100), Red);

    PutPixel(100, 100, Red); // the next pass draws it in the same place
    IdleWait();
    EXPECT_EQ(Shown(100, 100), Red);
    EXPECT_EQ(machine::ShownFrameVersion(), version); // the same picture: nothing to upload
}

// A loop that draws and then waits once a step (a door being dragged) is shown at every step,
// whichever wait it makes.
TEST_F(Presenting, ALoopThatDrawsBeforeEveryWaitIsShownAtEveryStep) {
    for (int16_t step = 0; step < 4; ++step) {
        PutPixel(int16_t(7 + step), 7, Yellow); // the door's trail grows
        if (step % 2 == 0)
            IdleWait();
        else
            Delay(1);
        EXPECT_EQ(Shown(7 + step, 7), Yellow) << "step " << step;
    }
}

TEST_F(Presenting, TheWindowTakesTheFrameItselfWhenTheProgramIsBusy) {
    IdleWait();
    EXPECT_FALSE(machine::ProgramBusyFor(50));
    PutPixel(5, 5, Yellow); // long work without a wait
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(machine::ProgramBusyFor(50));
    EXPECT_TRUE(machine::CaptureFrame());
    EXPECT_EQ(Shown(5, 5), Yellow);
    EXPECT_FALSE(machine::CaptureFrame()); // nothing changed since
}

// The window's loop gets each new picture once, with the rectangles that changed since the one
// it had, so that it redraws only those; a busy program's picture is taken there too.
TEST_F(Presenting, TheWindowIsToldWherePicturesChanged) {
    auto frame = std::make_unique<machine::WindowFrame>();
    IdleWait();
    ASSERT_TRUE(machine::TakeFrame(*frame)); // the first picture, all black like the frame's own
    EXPECT_TRUE(frame->Changed.empty());
    EXPECT_FALSE(machine::TakeFrame(*frame));

    PutPixel(100, 5, Red);  // the top band of rows
    PutPixel(300, 10, Red); // the same band
    SetFillStyle(SolidFill, Yellow);
    Bar(20, 470, 29, 479); // the bottom one
    IdleWait();
    ASSERT_TRUE(machine::TakeFrame(*frame));
    ASSERT_EQ(frame->Changed.size(), 2u);
    const machine::PixelRect &top = frame->Changed[0], &bottom = frame->Changed[1];
    EXPECT_EQ((std::vector<int>{top.X, top.Y, top.Width, top.Height}),
              (std::vector<int>{100, 5, 201, 6}));
    EXPECT_EQ((std::vector<int>{bottom.X, bottom.Y, bottom.Width, bottom.Height}),
              (std::vector<int>{20, 470, 10, 10}));
    EXPECT_EQ(frame->Pixels[10 * ScreenWidth + 300], Red);
    EXPECT_FALSE(machine::TakeFrame(*frame));

    Bar(0, 100, ScreenWidth - 1, 163); // rows of several bands, all of their columns
    IdleWait();
    ASSERT_TRUE(machine::TakeFrame(*frame));
    ASSERT_EQ(frame->Changed.size(), 1u);
    EXPECT_EQ((std::vector<int>{frame->Changed[0].X, frame->Changed[0].Y, frame->Changed[0].Width,
                                frame->Changed[0].Height}),
              (std::vector<int>{0, 100, ScreenWidth, 64}));

    PutPixel(639, 479, White); // long work without a wait
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_TRUE(machine::TakeFrame(*frame));
    EXPECT_EQ(frame->Pixels[479 * ScreenWidth + 639], White);
    ASSERT_EQ(frame->Changed.size(), 1u);
    EXPECT_EQ(frame->Changed[0].X, 639);
    EXPECT_EQ(frame->Changed[0].Y, 479);
}

// An animation drawn without waits (the intro's word flying in): every complete picture reaches
// the window, one after the other, and each wakes it.
TEST_F(Presenting, EveryCompletePictureIsShownAndWakesTheWindow) {
    static int wakes = 0;
    wakes = 0;
    machine::SetFrameNotifier([] { ++wakes; });
    const uint64_t version = machine::ShownFrameVersion();
    for (int16_t frame = 0; frame < 3; ++frame) {
        PutPixel(frame, 0, Yellow); // the trail grows a pixel a frame, no wait in between
        FrameComplete();
        EXPECT_EQ(Shown(frame, 0), Yellow) << "frame " << frame;
        EXPECT_FALSE(machine::ProgramBusyFor(50)); // the window need not take it itself
    }
    FrameComplete(); // the same picture again: nothing new to show
    machine::SetFrameNotifier(nullptr);
    EXPECT_EQ(machine::ShownFrameVersion(), version + 3);
    EXPECT_EQ(wakes, 3);
}

struct DecodedPng {
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    uint32_t At(int x, int y) const {
        const uint8_t *p = &Rgb[(std::size_t(y) * Width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

DecodedPng ReadPng(const std::string &path) {
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return decoded;
    image.format = PNG_FORMAT_RGB;
    decoded.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.Rgb.data(), 0, nullptr))
        return {};
    decoded.Width = image.width;
    decoded.Height = image.height;
    return decoded;
}

TEST_F(MachineRun, APictureOfTheFramebufferDecodesToThePaletteColours) {
    PutPixel(0, 0, White);
    PutPixel(639, 479, Yellow);
    SetFillStyle(SolidFill, Blue);
    Bar(100, 100, 199, 149);
    PutPixel(320, 240, LightGreen);
    std::string path = testing::TempDir() + "/korvena_machine_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(SaveFramebufferPng(path));
    DecodedPng picture = ReadPng(path);
    std::filesystem::remove(path);
    ASSERT_EQ(picture.Width, 640u);
    ASSERT_EQ(picture.Height, 480u);
    // The standard VGA colours.
    EXPECT_EQ(picture.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(picture.At(639, 479), 0xFFFF55u);
    EXPECT_EQ(picture.At(100, 100), 0x0000AAu);
    EXPECT_EQ(picture.At(199, 149), 0x0000AAu);
    EXPECT_EQ(picture.At(200, 149), 0x000000u);
    EXPECT_EQ(picture.At(320, 240), 0x55FF55u);
    EXPECT_EQ(picture.At(1, 0), 0x000000u);
}

TEST_F(MachineRun, APictureThatCannotBeWrittenIsReported) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveFramebufferPng("/nonexistent-directory/picture.png"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("picture.png"), std::string::npos);
}

} // namespace
