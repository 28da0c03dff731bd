// Test dispatch: a test name and a device run that device's tests; a failing test is reported
// on a panel and the program goes on to the results door.
#include "bench/dispatch.h"

#include "bench/cd_test.h"
#include "bench/devices.h"
#include "bench/error_panel.h"
#include "bench/floppy_test.h"
#include "bench/hdd_test.h"
#include "bench/run_record.h"
#include "shell/app_state.h"

namespace {

constexpr std::string_view FloppyTestFile = "a:\\testfile.tmp";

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
    try {
        if (testName == "seq")
            SequentialTests(device);
        if (testName == "ran")
            RandomTests(device);
        if (testName == "full") {
            SequentialTests(device);
            RandomTests(device);
        }
    } catch (const RunTimeError &error) {
        // The failing test has closed its file and given its block back while unwinding; the
        // rest of a full test is not run.
        ShowErrorPanel(error, DeviceDrive(device));
    }
    WriteRunRecord(testName, device);
    ShowResultsDoor();
}
