// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Test dispatch: a test name and a device run that device's tests; a failing test is reported
// on a panel and the program goes on to the results door. The slots hold one device's figures.
#include "bench/dispatch.h"

#include "appstate/app_state.h"
#include "bench/cd_rom.h"
#include "bench/devices.h"
#include "bench/error_panel.h"
#include "bench/floppy.h"
#include "bench/hard_disk.h"
#include "bench/results_door.h"
#include "bench/run_record.h"
#include "platform/runtime/drive_detection.h"
#include "platform/runtime/files.h"

namespace {

constexpr std::string_view FloppyTestFile = "a:\\testfile.tmp";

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
    }
    if (otherDevice || run.Random) {
        App.RandResult = 0;
        App.RandDisturbed = false;
    }
    App.ResultsDevice = device;
}

} // namespace

void SequentialTests(std::string_view device) {
    if (device == "HDD")
        HddSequentialTest();
    else if (device == "FDD")
        FloppySequentialTest(FloppyTestFile);
    else if (device == "CD")
        CdSequentialTest();
}

void RandomTests(std::string_view device) {
    if (device == "FDD")
        FloppyRandomTest(FloppyTestFile);
    else if (device == "CD")
        CdRandomTest();
    else if (device == "HDD")
        HddRandomTest(HddTestFileName());
}

void RunTest(std::string_view testName, std::string_view device) {
    drives::FindDrivesAgain(); // a disc or stick may have come or gone since the door opened
    ClearSlotsForRun(testName, device);
    uint16_t error = 0;
    try {
        // The whole run on the one directory, and no other test on it meanwhile.
        const DriveHold hold(DeviceDrive(device));
        if (testName == "seq")
            SequentialTests(device);
        if (testName == "ran")
            RandomTests(device);
        if (testName == "full") {
            SequentialTests(device);
            // One key abandons the whole run; the search takes the key, so the random test's
            // search would otherwise wait for another.
            if (!(device == "CD" && CdSearchAbandoned()))
                RandomTests(device);
        }
    } catch (const RunTimeError &failure) {
        // The failing test has closed its file and given its block back while unwinding; the
        // rest of a full test is not run.
        error = failure.Code;
        ShowErrorPanel(failure, DeviceDrive(device));
    }
    WriteRunRecord(testName, device, error);
    ShowResultsDoor();
}
