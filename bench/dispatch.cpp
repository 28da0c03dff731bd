// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Test dispatch: a test name and a device run that device's tests; a failing test is reported
// on a panel and the program goes on to the results door. The slots hold one device's figures.
#include "bench/dispatch.h"

#include <utility>
#include <vector>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/error_panel.h"
#include "bench/history.h"
#include "bench/results_door.h"
#include "bench/run_record.h"
#include "bench/transfer.h"
#include "platform/machine/progress.h"
#include "platform/runtime/drives/drive_hold.h"
#include "platform/runtime/drives/drives.h"

namespace {

// Before a run: another device's figures go, and so do the earlier figures of the tests about to
// run, so that a test that fails or is abandoned shows "Not tested" and never an older figure.
// The slots of the device's other test stay: its sequential and random tests fill one door.
void ClearSlotsForRun(std::string_view testName, std::string_view device) {
    const TestSlots run = SlotsOfTest(testName, device);
    const bool otherDevice = App.ResultsDevice != device;
    if (otherDevice || run.Sequential) {
        for (auto &slot : App.SeqResults)
            slot = 0;
        for (bool &disturbed : App.SeqDisturbed)
            disturbed = false;
        for (double &seconds : App.SeqSeconds)
            seconds = 0;
        for (bool &stopped : App.SeqStopped)
            stopped = false;
    }
    if (otherDevice || run.Random) {
        App.RandResult = 0;
        App.RandDisturbed = false;
        App.RandSeconds = 0;
        App.RandStopped = false;
    }
    App.ResultsDevice = device;
    App.CdFileBytes = 0; // each CD test looks for its file again
}

// Esc stops the run while its tests measure, and only then: the error panel and the results door
// read it as a key.
struct StopAllowed {
    StopAllowed() { progress::AllowStop(true); }
    ~StopAllowed() { progress::AllowStop(false); }
    StopAllowed(const StopAllowed &) = delete;
    StopAllowed &operator=(const StopAllowed &) = delete;
};

// The run's progress follows its plan of phases from its first phase to the end of its last; a
// failure or a stop ends it before the error panel shows.
struct RunProgress {
    explicit RunProgress(std::vector<progress::Phase> plan) { progress::BeginRun(std::move(plan)); }
    ~RunProgress() { progress::EndRun(); }
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;
};

void MarkStopped(uint16_t slot) {
    if (slot >= 1 && slot <= 3)
        App.SeqStopped[slot] = true;
    else if (slot == 4)
        App.RandStopped = true;
}

} // namespace

void SequentialTests(std::string_view device) {
    if (const BenchTest *test = TestNamed(device); test && test->Sequential)
        test->Sequential();
}

void RandomTests(std::string_view device) {
    if (const BenchTest *test = TestNamed(device); test && test->Random)
        test->Random();
}

uint16_t MeasureRun(std::string_view testName, std::string_view device,
                    const std::function<void(const RunTimeError &)> &onFailure) {
    drives::FindDrivesAgain(); // a disc or stick may have come or gone since the door opened
    if (const BenchTest *test = TestNamed(device); test && test->Measure)
        return test->Measure(DeviceDrive(device), onFailure); // it holds the drive itself
    ClearSlotsForRun(testName, device);
    try {
        // The whole run on the one directory, and no other test on it meanwhile.
        const DriveHold hold(DeviceDrive(device));
        const StopAllowed stoppable;
        const RunProgress progress(RunPlan(testName, device));
        if (testName == "seq")
            SequentialTests(device);
        if (testName == "ran")
            RandomTests(device);
        if (testName == "full") {
            SequentialTests(device);
            const BenchTest *test = TestNamed(device);
            if (!(test && test->Abandoned && test->Abandoned()))
                RandomTests(device);
        }
    } catch (const RunTimeError &failure) {
        // The failing test has closed its file and given its block back while unwinding; the
        // rest of a full test is not run.
        if (onFailure)
            onFailure(failure);
        return failure.Code;
    } catch (const TestStopped &stop) {
        // The user's stop is no error: the stopped phase gives no figure and the rest of a full
        // test is not run, as after a failure, but no panel shows.
        MarkStopped(stop.Slot);
    }
    return 0;
}

void RunTest(std::string_view testName, std::string_view device) {
    const char letter = DeviceDrive(device);
    const uint16_t error = MeasureRun(testName, device, [letter](const RunTimeError &failure) {
        ShowErrorPanel(failure, letter);
    });
    // The record and the history say the same run, at the same time.
    const BenchTest *test = TestNamed(device);
    const HistoryEntry entry =
        test && test->Entry ? test->Entry(letter, "korvena")
                            : EntryOfRun(testName, device, error,
                                         error ? DosErrorText(error, letter) : "", "korvena");
    WriteRunRecord(entry);
    AppendToHistory(entry);
    if (test && test->ShowResults)
        test->ShowResults();
    else
        ShowResultsDoor(test ? test->Labels.data() : nullptr);
}
