// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The table of the bench's tests, one row each: everything the program knows of a test that is
// not its measuring (its name, door, labels, drive and file), in one place. Dispatch, the drive
// doors, the main screen's icons, the records, the history and korvena-figures all read a test
// here; a new test is its own file and one row of the table (bench/README.md says how).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "bench/history_entry.h"
#include "bench/transfer.h"
#include "platform/machine/progress.h"
#include "platform/runtime/errors/run_error.h"

// One test: a row of the table. Hooks a test has no use for are nullptr.
struct BenchTest {
    // The mode of its drive door (App.DoorMode); empty for a test without a door of its own.
    std::string_view Mode;
    // Its runs' name in the record on standard output and in the history ("test").
    std::string_view Name;
    // What korvena-figures' --test calls it; empty: korvena-figures does not run it.
    std::string_view Option;
    // The title its drive door draws in the door's blue strip.
    std::string_view DoorTitle;
    // The main screen's icon (1 to 3, App.IconTable's row) whose click opens its door; 0: none.
    uint8_t Icon;
    // Its figures' labels in their order: the results door's rows, the record's and the history's
    // figures, the progress's phase names (any number of them).
    std::span<const std::string_view> Labels;
    // The drive letter it starts on, which korvena-figures makes DIR.
    char FirstLetter;
    // The drive letter it uses now (the setup door's choice, or the open door's).
    char (*Letter)();
    // Its two tests, as the drive door's items "Sequental Read" and "Random Read" run them;
    // "Full test" runs both, the sequential first.
    void (*Sequential)();
    void (*Random)();
    // The phases each of them goes through, in order, as they stand before it runs: the plan the
    // progress of a run follows.
    std::vector<PlannedPhase> (*SequentialPhases)();
    std::vector<PlannedPhase> (*RandomPhases)();
    // After the sequential test of a full test: true when the user gave up the run there (a key
    // that abandoned a search), so the random test is not run. nullptr: never.
    bool (*Abandoned)();
    // The size of the file the run measured, for the history; nullopt when none is known (nothing
    // found to measure).
    std::optional<int64_t> (*FileBytes)();
    // Its file's size is the setup door's (App.HddBlocks blocks), which korvena-figures takes as
    // BLOCKS.
    bool SetupFileSize;
    // Its results after a run, until the user closes them; nullptr: the results door
    // (ShowResultsDoor) with Labels as its rows.
    void (*ShowResults)();
    // A test that is one run of its own (the device tests) rather than a sequential and a random
    // test: its measuring on the drive letter (a run-time error handed to onFailure, its code
    // returned) and the history entry of the run just measured. nullptr for the others.
    uint16_t (*Measure)(char letter,
                        const std::function<void(const RunTimeError &)> &onFailure) = nullptr;
    HistoryEntry (*Entry)(char letter, std::string_view program) = nullptr;
    // The name of the test that T in its drive door runs on the door's drive (the device tests);
    // empty: none.
    std::string_view KeyTest = {};
};

// Every row, in the order korvena-figures lists them (the first is its default).
std::span<const BenchTest> BenchTests();

// The row by its runs' name, by its drive door's mode, by korvena-figures' --test, by its main
// screen icon; nullptr for none.
const BenchTest *TestNamed(std::string_view name);
const BenchTest *TestOfMode(std::string_view mode);
const BenchTest *TestOfOption(std::string_view option);
const BenchTest *TestOfIcon(int icon);

// The labels of the figures of the test of that name; nullptr for no test.
const std::string_view *ResultLabels(std::string_view name);

// The drive letter the test of that name uses now; 0 for no test.
char DeviceDrive(std::string_view name);

// The plan of a run of kind (seq, ran, full) of the test of that name: its phases in order, each
// named as the figure of its slot (slots 1 to 3 the first three labels, the random result the
// fourth). Empty for another kind or name.
std::vector<progress::Phase> RunPlan(std::string_view kind, std::string_view name);

// The result slots a run of kind (seq, ran, full) of the test of that name writes: slots 1 to 3
// for its sequential test, RandResult for its random test; none for another kind or name.
struct TestSlots {
    bool Sequential = false;
    bool Random = false;
};
TestSlots SlotsOfTest(std::string_view kind, std::string_view name);
