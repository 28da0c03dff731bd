// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests from the window: T in the hard-disk door (or the floppy door) runs them on its
// drive, a temporary directory on a disk, so direct I/O works; the record line, the history's
// entry and the device results door say the run; Esc typed while a job measures stops it, the
// jobs done keeping their figures; the test's file is gone either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "appstate/app_state.h"
#include "bench/device/device_tests.h"
#include "bench/device/job_plan.h"
#include "bench/device_results_door.h"
#include "bench/history.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/progress.h"
#include "platform/machine/script.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"
#include "shell_test_support.h"
#include "test_faults_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char Esc = '\x1B';

struct DeviceRunCase {
    const char *Name;
    const char *Door; // the door T is typed in
    char Letter;      // the drive it runs on
    int EscAtJob;     // Esc once the progress shows this job (counted from 1 as run); 0: none
    const char *Duration;
};

const DeviceRunCase Cases[] = {
    {"HardDiskDoor", "HDD", 'c', 0, "0.2"},
    {"FloppyDoor", "FDD", 'a', 0, "0.2"},
    // The passes are longer than the time the typing thread needs to see the job it waits for.
    {"EscInTheFirstJob", "HDD", 'c', 1, "0.3"},
    {"EscInTheFirstWriteJob", "HDD", 'c', 5, "0.3"},
};

void PrintTo(const DeviceRunCase &c, std::ostream *out) { *out << c.Name; }

// The job number in a caption, "SEQ1M Q8T1 Read  job 2 of 8  pass 1 of 1  1 s left"; 0 when it
// shows none (preparing, or no run).
int JobOfCaption(const std::string &caption) {
    const std::size_t at = caption.find("  job ");
    return at == std::string::npos ? 0 : std::atoi(caption.c_str() + at + 6);
}

// The record's fields after its head, each split at its first '='.
std::vector<std::pair<std::string, std::string>> FieldsOf(const std::string &line,
                                                          std::string &head) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t end = line.find(" | ", start);
        const std::string field = line.substr(start, end - start);
        if (first) {
            head = field;
        } else {
            const std::size_t equals = field.find('=');
            fields.emplace_back(field.substr(0, equals),
                                equals == std::string::npos ? "" : field.substr(equals + 1));
        }
        if (end == std::string::npos)
            return fields;
        start = end + 3;
    }
}

bool IsWholeNumber(const std::string &text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

class DeviceRunFromDoor : public ::testing::TestWithParam<DeviceRunCase> {
protected:
    void SetUp() override {
        const DeviceRunCase &c = GetParam();
        root = drives.Make("device-run", "/var/tmp"); // a disk: direct I/O works there
        SetEnv("XDG_STATE_HOME", (root / "state").string());
        SetEnv("KORVENA_DEVICE_SIZE", "16M");
        SetEnv("KORVENA_DEVICE_PASSES", "1");
        SetEnv("KORVENA_DEVICE_DURATION", c.Duration);
        SetEnv("KORVENA_HISTORY", std::nullopt);
        SetEnv("KORVENA_ENGINE", std::nullopt);
        headless::Reset();
        headless::SetIdlePollLimit(100000);
        drive = drives.Map(c.Letter);
        drives.Map(c.Letter == 'c' ? 'a' : 'c'); // the other door's drive, which stays untouched
        shell_test::StartShell();
        ForgetMenuKeys();
        headless::SetPointer(shell_test::RestX, shell_test::RestY, 0);
        Pass();
        App.DoorMode = c.Door;
        Pass(); // the door drawn
        Pass(); // its menu on it
    }
    void TearDown() override {
        headless::SetPollHook(nullptr);
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
    }

    void SetEnv(const std::string &name, const std::optional<std::string> &value) {
        const char *old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    // A pass of the main loop.
    static void Pass() {
        PointerStep();
        RefreshDoor();
        RefreshStatusLine();
    }

    // T typed in the open door, Space typed for the results door; the record line printed, and
    // the screen the Space was typed at in door.
    std::string PressT(std::vector<uint8_t> &door) {
        headless::TypeWhenAsked(" ");
        // The last screen seen while the Space waits is the one it was typed at.
        headless::SetPollHook([&door] {
            if (headless::KeysNotYetTyped() == 1)
                door.assign(FramebufferPixels(), FramebufferPixels() + ScreenWidth * ScreenHeight);
        });
        ::testing::internal::CaptureStdout();
        headless::PushKeys("t");
        Pass();
        const std::string out = ::testing::internal::GetCapturedStdout();
        headless::SetPollHook(nullptr);
        const std::size_t at = out.find("korvena: DEVICE");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    }

    TemporaryDrives drives;
    fs::path root, drive;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// T runs the device tests on the door's drive. Without Esc every job is measured; with Esc the
// jobs run before the one it came in keep their figures and the rest read stopped. The record
// line, the history's entry and the door say the same; the file is gone.
TEST_P(DeviceRunFromDoor, MeasuresOnTheDoorsDriveAndShowsTheDeviceDoor) {
    const DeviceRunCase &c = GetParam();

    // The Esc, typed from another thread once the progress shows the job (as the window's thread
    // types it); the wait for it is bounded, so a run that never gets there fails.
    std::atomic<int> jobAtEsc{0};
    std::thread typist;
    if (c.EscAtJob > 0)
        typist = std::thread([&] {
            const auto limit = std::chrono::steady_clock::now() + 120s;
            while (std::chrono::steady_clock::now() < limit) {
                const int job = JobOfCaption(progress::Read().Caption);
                if (job >= c.EscAtJob) {
                    headless::PushKey(Esc);
                    jobAtEsc = job;
                    return;
                }
                std::this_thread::sleep_for(200us);
            }
        });
    std::vector<uint8_t> door;
    const std::string line = PressT(door);
    if (typist.joinable())
        typist.join();
    if (c.EscAtJob > 0) {
        ASSERT_EQ(jobAtEsc.load(), c.EscAtJob) << "the Esc came in another job";
    }

    // Each job's mark: those run before the stop measured, the rest stopped.
    bool measured[8];
    for (std::size_t n = 0; n < device::RunOrder.size(); ++n)
        measured[device::RunOrder[n]] = c.EscAtJob == 0 || int(n) + 1 < c.EscAtJob;

    EXPECT_TRUE(fs::is_empty(drive)) << "korvena-device.tmp or another file was left";
    EXPECT_EQ(App.DoorMode.Text(), "main") << "the door closed after Space";
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u);
    EXPECT_EQ(headless::PendingKeys(), 0u) << "the Esc never reached the key buffer";

    // The record: the eight jobs in their order, then how and where they were measured.
    std::string head;
    const auto fields = FieldsOf(line, head);
    EXPECT_EQ(head, std::string("korvena: DEVICE ") + c.Letter + ":") << line;
    std::vector<std::string> names;
    for (const auto &field : fields)
        names.push_back(field.first);
    std::vector<std::string> expected;
    for (const device::Job &job : device::Jobs)
        expected.emplace_back(job.Label);
    for (const char *name : {"direct", "engine", "drive"})
        expected.push_back(name);
    if (names.size() == expected.size() + 4) // on a block device: its name and model
        for (const char *name : {"device", "model"})
            expected.push_back(name);
    for (const char *name : {"time", "version"})
        expected.push_back(name);
    ASSERT_EQ(names, expected) << line;
    for (std::size_t k = 0; k < 8; ++k) {
        if (measured[k])
            EXPECT_TRUE(IsWholeNumber(fields[k].second)) << fields[k].first << " in " << line;
        else
            EXPECT_EQ(fields[k].second, "stopped") << fields[k].first << " in " << line;
    }
    EXPECT_EQ(fields[8].second, "yes") << line;
    EXPECT_EQ(fields[9].second, "io_uring") << line;
    EXPECT_EQ(fields[10].second, drive.string()) << line;

    // The history's last line: this run, its eight figures with the same marks.
    const HistoryReading history = ReadHistory(HistoryFile());
    ASSERT_FALSE(history.Entries.empty()) << HistoryFile() << ": " << history.Error;
    const HistoryEntry &entry = history.Entries.back();
    EXPECT_EQ(entry.Test, "DEVICE");
    EXPECT_EQ(entry.Letter, std::string(1, c.Letter));
    ASSERT_EQ(entry.Figures.size(), 8u) << history.Lines.back();
    for (std::size_t k = 0; k < 8; ++k) {
        const HistoryFigure &figure = entry.Figures[k];
        EXPECT_EQ(figure.Label, device::Jobs[k].Label);
        EXPECT_EQ(figure.Mark, measured[k] ? FigureMark::Measured : FigureMark::Stopped)
            << figure.Label;
        EXPECT_EQ(figure.BytesPerSecond.has_value(), measured[k]) << figure.Label;
    }

    // The door: a measured row's bar from its origin in the read or write colour, a stopped
    // row's mark where its bar would begin.
    ASSERT_EQ(door.size(), std::size_t(ScreenWidth) * ScreenHeight) << "no door waited for Space";
    if (const char *directory = std::getenv("KORVENA_PICTURES")) {
        for (std::size_t i = 0; i < door.size(); ++i)
            PutPixel(int16_t(i % ScreenWidth), int16_t(i / ScreenWidth), door[i]);
        SaveFramebufferPng(std::string(directory) + "/device-run-" + c.Name + ".png");
    }
    for (std::size_t k = 0; k < 8; ++k) {
        const int top = DeviceDoorFirstRowTop + DeviceDoorRowPitch * int(k);
        const std::string_view label = device::Jobs[k].Label;
        if (measured[k]) {
            const bool write = device::Jobs[k].Direction == device::Operation::Write;
            EXPECT_EQ(door[top * ScreenWidth + DeviceDoorBarLeft],
                      write ? DeviceDoorWriteColour : DeviceDoorReadColour)
                << label << "'s bar at (" << DeviceDoorBarLeft << ", " << top << ")";
        } else {
            using faults_test::MarginX, faults_test::MarginY;
            SetTextStyle(DefaultFont, HorizDir, 1);
            const int x = DeviceDoorBarLeft + 1, y = top + 2;
            const int right = x + TextWidth("Stopped") + MarginX + 2,
                      bottom = y + TextHeight("Stopped") + MarginY + 2;
            EXPECT_TRUE(faults_test::ShowsText(door, x - MarginX - 1, y - MarginY - 1, right,
                                               bottom, "Stopped", Black, DefaultFont))
                << label << " shows no \"Stopped\" at (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, DeviceRunFromDoor, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<DeviceRunCase> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
