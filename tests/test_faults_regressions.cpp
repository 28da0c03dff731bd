// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Figures past 2^31 - 1 bytes a second, from a fast device and a large file: kept whole in the
// slot, the results door's text and the run record, never a run-time error that loses the run.
// Sequences of runs on the devices: the results door and the run record show only figures the
// device itself measured.
#include "test_faults_support.h"

#include <cerrno>
#include <climits>
#include <functional>
#include <vector>

#include "bench/devices.h"
#include "platform/runtime/drives/drives.h"

namespace {
using namespace faults_test;
struct FastCase {
    const char *Name;
    const char *Device;
    int Slot;
    int64_t Figure;    // the bytes over the phase's clock steps of 0.01 s
    const char *Label; // the row's label in the run record
};
class FastDevice : public FaultFixture, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastDevice, FigurePastThirtyTwoBitsIsKeptWhole) {
    App.HddBlocks = 400; // 26 214 000 bytes written within one clock step
    fs::remove(root / "d" / "zdisc.img");
    MakeSparseFile(root / "d" / "big.img", 70000000); // read in a phase of two steps
    headless::SetClockStep(1);
    const RunRecord record = Run("seq", GetParam().Device);
    EXPECT_FALSE(record.PanelSeen) << record.Stdout;
    EXPECT_TRUE(record.ResultsDoor);
    const int64_t figure = App.SeqResults[GetParam().Slot];
    EXPECT_GT(figure, INT32_MAX);
    // 0.01 s is no exact binary fraction: the 6-byte real's time may cut the last digit.
    EXPECT_NEAR(double(figure), double(GetParam().Figure), 1.0);
    const std::string row =
        "| " + std::string(GetParam().Label) + "=" + std::to_string(figure) + " |";
    EXPECT_NE(record.RunRecord.find(row), std::string::npos) << record.RunRecord;
    // Ten digits and " bytes/sec" are exactly the 20 characters the row's text holds.
    const std::vector<uint8_t> screen(FramebufferPixels(),
                                      FramebufferPixels() + ScreenWidth * ScreenHeight);
    const int top = 125 + 40 * GetParam().Slot;
    EXPECT_TRUE(ShowsText(screen, 110, top - 5, 600, top + 30,
                          std::to_string(figure) + " bytes/sec", Yellow, DefaultFont));
}

INSTANTIATE_TEST_SUITE_P(Figures, FastDevice,
                         ::testing::Values(FastCase{"HddWrite", "HDD", 3, 2621400000, "64K Write"},
                                           // 1000 blocks of 65 535 bytes in two steps.
                                           FastCase{"CdRead", "CD", 1, 3276750000, "Seq.Read"}),
                         [](const ::testing::TestParamInfo<FastCase> &info) {
                             return info.param.Name;
                         });
// --- What the results door and the run record show after a sequence of runs ---

struct SlotStep {
    const char *Test;
    const char *Device;
    std::function<void(const fs::path &root)> Before; // may be empty
};

struct SlotCase {
    const char *Name;
    std::vector<SlotStep> Steps;
    uint8_t Shown;    // rows with a figure in the last results door; the others "Not tested"
    uint8_t Recorded; // rows with a figure in the last run record; the others "not tested"
    uint16_t Error;   // the last run's error panel: "error=N" in its record; 0 for none
};

void PrintTo(const SlotCase &c, std::ostream *out) { *out << c.Name; }

class SlotSequence : public FaultFixture, public ::testing::WithParamInterface<SlotCase> {};

// Row i of the results door: between its separator line and the next one.
bool RowShows(const std::vector<uint8_t> &picture, int row, const std::string &text) {
    return ShowsText(picture, 110, 122 + 40 * row, 600, 161 + 40 * row, text, Yellow, DefaultFont);
}

TEST_P(SlotSequence, ShowsAndRecordsOnlyFiguresOfTheDeviceAndItsTests) {
    const SlotCase &c = GetParam();
    // The start of the program: no slot holds a figure.
    std::fill(std::begin(App.SeqResults), std::end(App.SeqResults), 0);
    App.RandResult = 0;
    RunRecord record;
    for (const SlotStep &step : c.Steps) {
        SCOPED_TRACE(std::string(step.Test) + " " + step.Device);
        if (step.Before)
            step.Before(root);
        record = Run(step.Test, step.Device);
        ASSERT_TRUE(record.ResultsDoor);
        if (&step != &c.Steps.back()) {
            ASSERT_FALSE(record.PanelSeen) << record.Stdout;
        }
    }
    EXPECT_EQ(record.PanelSeen, c.Error != 0) << record.Stdout;
    const std::vector<uint8_t> door(FramebufferPixels(),
                                    FramebufferPixels() + ScreenWidth * ScreenHeight);
    const std::string_view device = c.Steps.back().Device;
    const std::string_view *labels = ResultLabels(device);
    const std::string figures[4] = {
        std::to_string(App.SeqResults[1]), std::to_string(App.SeqResults[2]),
        std::to_string(App.SeqResults[3]), std::to_string(App.RandResult)};
    for (int row = 1; row <= 4; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const bool shown = c.Shown & Slot(row), recorded = c.Recorded & Slot(row);
        EXPECT_EQ(figures[row - 1] != "0", shown) << figures[row - 1];
        EXPECT_EQ(RowShows(door, row, "Not tested"), !shown);
        if (shown) {
            EXPECT_TRUE(RowShows(door, row, figures[row - 1] + " bytes/sec"));
        }
        const std::string field = " | " + std::string(labels[row - 1]) + "=" +
                                  (recorded ? figures[row - 1] : std::string("not tested")) + " ";
        EXPECT_NE(record.RunRecord.find(field), std::string::npos) << record.RunRecord;
    }
    const std::string error = " | error=" + std::to_string(c.Error) + " | drive=";
    EXPECT_EQ(record.RunRecord.find(error) != std::string::npos, c.Error != 0) << record.RunRecord;
    EXPECT_EQ(record.RunRecord.find("error="), record.RunRecord.rfind("error="));
}

void RemoveDriveC(const fs::path &root) { fs::remove_all(root / "c"); }
void NoDriveD(const fs::path &) { SetDrive('d', ""); }
void KeyPending(const fs::path &) { headless::PushKey('x'); }
void HddReadFails(const fs::path &) { PlanFileFault(FileOperation::Read, 1, EIO); }

const SlotCase SlotCases[] = {
    // The floppy's random figure is not the hard disk's.
    {"FloppyRandomThenHddSeq", {{"ran", "FDD", {}}, {"seq", "HDD", {}}}, SeqSlots, SeqSlots, 0},
    // The Part's own case: the hard disk's figures are not the CD-ROM's.
    {"HddSeqThenCdRandom", {{"seq", "HDD", {}}, {"ran", "CD", {}}}, Slot(4), Slot(4), 0},
    // One device's sequential and random tests fill the door together; the record is the run's.
    {"HddSeqThenHddRandom", {{"seq", "HDD", {}}, {"ran", "HDD", {}}}, AllSlots, Slot(4), 0},
    {"FullTestWithDriveGone",
     {{"full", "HDD", {}}, {"full", "HDD", RemoveDriveC}},
     NoSlot,
     NoSlot,
     152},
    // The search finds no drive: it says so in the door, without a panel.
    {"CdFullWithNoDriveD", {{"full", "HDD", {}}, {"full", "CD", NoDriveD}}, NoSlot, NoSlot, 0},
    // A failed random test: its row is "Not tested", the earlier sequential rows stand.
    {"HddSeqThenFailingHddRandom",
     {{"seq", "HDD", {}}, {"ran", "HDD", HddReadFails}},
     SeqSlots,
     NoSlot,
     154},
    // A key abandons both searches: neither keeps the last run's figure.
    {"CdFullThenAbandonedCdFull",
     {{"full", "CD", {}}, {"full", "CD", KeyPending}},
     NoSlot,
     NoSlot,
     0},
};

INSTANTIATE_TEST_SUITE_P(Sequences, SlotSequence, ::testing::ValuesIn(SlotCases),
                         [](const ::testing::TestParamInfo<SlotCase> &info) {
                             return info.param.Name;
                         });

} // namespace
