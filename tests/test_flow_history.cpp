// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test started by a click in the hard-disk door adds one line to the history, and that line
// says what the run record on standard output says: the same figures, error and time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "appstate/app_state.h"
#include "bench/history.h"
#include "drive_test_support.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/files.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;
namespace fs = std::filesystem;

// The record's fields after its head: "64K Seq.R" -> "6553500", "drive" -> "/tmp/...".
std::map<std::string, std::string> RecordFields(const std::string &record) {
    std::map<std::string, std::string> fields;
    // The head before the first separator is skipped. Each pass starts on a separator, and the 3
    // is its length, so "head | a=1 | b=2" gives a -> "1" and b -> "2".
    for (std::size_t at = record.find(" | "); at != std::string::npos;) {
        const std::size_t next = record.find(" | ", at + 3);
        // The last field has no separator after it, so it runs to the end of the record, and the
        // npos then carried into the loop variable ends the loop.
        const std::string field =
            record.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3);
        // Only the first '=' splits, so a value may hold more of them. A field without one is
        // stored under its own text: npos + 1 wraps to 0 and the value is the whole field.
        const std::size_t equals = field.find('=');
        fields[field.substr(0, equals)] = field.substr(equals + 1);
        at = next;
    }
    return fields;
}

struct ClickCase {
    const char *Name;
    int Item; // the door's item: 1 sequential, 2 random
    const char *Kind;
    bool Fails;          // the drive's directory is missing: the error panel comes first
    const char *Answers; // the keys the screens wait for
};

// The failing run needs two keys, 'k' for the error panel and then the space for the results.
const ClickCase Clicks[] = {
    {"Sequential", 1, "seq", false, " "},
    {"Random", 2, "ran", false, " "},
    {"FailingSequential", 1, "seq", true, "k "},
};

// Gives each case its own drive root and state directory, and puts the environment back afterwards
// so that later tests in the process do not inherit it.
class ClickedRun : public ::testing::TestWithParam<ClickCase> {
protected:
    void SetUp() override {
        headless::Reset();
        headless::SetIdlePollLimit(100000);
        root = drives.Make("flow-history");
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        unsetenv("KORVENA_HISTORY");
        ResumeHistoryWarnings();
    }
    void TearDown() override {
        headless::SetPollHook(nullptr);
        // A variable that was unset and one that was empty are both saved as "", and both end up
        // unset.
        if (const char *old = savedState.empty() ? nullptr : savedState.c_str())
            setenv("XDG_STATE_HOME", old, 1);
        else
            unsetenv("XDG_STATE_HOME");
    }

    // One turn of the shell: the pointer is handled first, so the door and status line are
    // refreshed after whatever it changed.
    void Pass() {
        PointerStep();
        RefreshDoor();
        RefreshStatusLine();
    }

    TemporaryDrives drives;
    fs::path root;
    // Read when the fixture is constructed, before SetUp replaces the variable. The null check is
    // needed because a std::string cannot be built from a null pointer.
    std::string savedState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
};

TEST_P(ClickedRun, AddsOneLineThatSaysWhatTheRecordSays) {
    const ClickCase &c = GetParam();
    const fs::path drive = root / "c";
    if (!c.Fails)
        fs::create_directories(drive);
    SetDrive('c', drive.string());
    StartShell();
    App.HddBlocks = 2;
    App.DoorMode = "HDD";
    RefreshDoor();
    // The middle of the item's band in the door.
    const auto x = int16_t(App.DoorRect.X + 60), y = int16_t(App.DoorRect.Y + 30 + 25 * c.Item);
    // The pointer first rests on the item with no button down. Item 1 lies 55 below the door's
    // top, item 2 lies 80.
    headless::SetPointer(x, y, 0);
    Pass();
    // The keys are queued before the press, because the run waits for them inside Pass() and
    // control does not come back here in between.
    headless::TypeWhenAsked(c.Answers);
    ::testing::internal::CaptureStdout();
    headless::SetPointer(x, y, 1);
    Pass();
    headless::SetPointer(x, y, 0);
    Pass();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u) << "the run's screens did not all come";

    const std::size_t at = out.find("korvena: HDD ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string record = out.substr(at, out.find('\n', at) - at);
    // Searching backwards from position 0 can match only there, so this is a test for a prefix.
    EXPECT_EQ(record.rfind(std::string("korvena: HDD ") + c.Kind + " c: | ", 0), 0u) << record;

    const HistoryReading reading = ReadHistory(HistoryFile());
    EXPECT_TRUE(reading.Warnings.empty());
    ASSERT_EQ(reading.Entries.size(), 1u) << "one line per run";
    const HistoryEntry &entry = reading.Entries[0];
    EXPECT_EQ(entry.Program, "korvena");
    EXPECT_EQ(entry.Test, "HDD");
    EXPECT_EQ(entry.Kind, c.Kind);
    EXPECT_EQ(entry.Drive, drive.string());
    EXPECT_EQ(entry.FileBytes, 2 * 65535);

    std::map<std::string, std::string> fields = RecordFields(record);
    EXPECT_EQ(fields["time"], entry.Time);
    EXPECT_EQ(fields["version"], entry.Version);
    EXPECT_EQ(fields["drive"], entry.Drive.value_or("none"));
    ASSERT_EQ(entry.Figures.size(), 4u);
    int measured = 0;
    for (const HistoryFigure &figure : entry.Figures) {
        ASSERT_EQ(fields.count(figure.Label), 1u) << figure.Label << " in " << record;
        const std::string inRecord = fields[figure.Label];
        if (figure.BytesPerSecond) {
            ++measured;
            // A disturbed figure of 1234567 stands in the record as "disturbed:1234567", while the
            // history keeps the number and the mark apart.
            EXPECT_EQ(inRecord, (figure.Mark == FigureMark::Disturbed ? "disturbed:" : "") +
                                    std::to_string(*figure.BytesPerSecond));
            EXPECT_TRUE(figure.Seconds && *figure.Seconds > 0) << figure.Label;
        } else {
            // The record has the same words for a failed figure as for an untested one; only the
            // history's mark tells them apart.
            EXPECT_EQ(inRecord, "not tested") << figure.Label;
        }
    }
    if (c.Fails) {
        EXPECT_EQ(measured, 0);
        EXPECT_NE(entry.Error, 0);
        EXPECT_EQ(fields["error"], std::to_string(entry.Error));
        EXPECT_EQ(entry.ErrorText, DosErrorText(entry.Error, 'c'));
        EXPECT_EQ(entry.Figures[0].Mark, FigureMark::Failed);
    } else {
        // A sequential run measures three of the four figures, a random run the remaining one.
        EXPECT_EQ(measured, std::string(c.Kind) == "seq" ? 3 : 1);
        EXPECT_EQ(entry.Error, 0);
        // Looked up with count, since operator[] would add the missing key.
        EXPECT_EQ(fields.count("error"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Door, ClickedRun, ::testing::ValuesIn(Clicks),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
