// Figures past 2^31 - 1 bytes a second, from a fast device and a large file: kept whole in the
// slot, the results door's text and the run record, never a run-time error that loses the run.
#include "test_faults_support.h"

#include <climits>

namespace {
using namespace faults_test;
struct FastCase {
    const char *Name;
    const char *Device;
    int Slot;
    int64_t Figure;     // the bytes over the phase's clock steps of 0.01 s
    const char *Label;  // the row's label in the run record
};
class FastDevice : public FaultFixture, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastDevice, FigurePastThirtyTwoBitsIsKeptWhole) {
    App.HddBlocks = 400; // 26 214 000 bytes written within one clock step
    fs::remove(root / "d" / "zdisc.img");
    MakeFile(root / "d" / "big.img", 70000000); // read in a phase of two steps
    headless::SetClockStep(1);
    const RunRecord record = Run("seq", GetParam().Device);
    EXPECT_FALSE(record.PanelSeen) << record.Stdout;
    EXPECT_TRUE(record.ResultsDoor);
    const int64_t figure = App.SeqResults[GetParam().Slot];
    EXPECT_GT(figure, INT32_MAX);
    // 0.01 s is no exact binary fraction: the 6-byte real's time may cut the last digit.
    EXPECT_NEAR(double(figure), double(GetParam().Figure), 1.0);
    const std::string row = "| " + std::string(GetParam().Label) + "=" + std::to_string(figure) + " |";
    EXPECT_NE(record.RunRecord.find(row), std::string::npos) << record.RunRecord;
    // Ten digits and " bytes/sec" are exactly the 20 characters the row's text holds.
    const std::vector<uint8_t> screen(FramebufferPixels(),
                                      FramebufferPixels() + ScreenWidth * ScreenHeight);
    const int top = 125 + 40 * GetParam().Slot;
    EXPECT_TRUE(ShowsText(screen, 110, top - 5, 600, top + 30,
                          std::to_string(figure) + " bytes/sec", Yellow, DefaultFont));
}

INSTANTIATE_TEST_SUITE_P(
    Figures, FastDevice,
    ::testing::Values(FastCase{"HddWrite", "HDD", 3, 2621400000, "64K Write"},
                      // 1000 blocks of 65 535 bytes in two steps.
                      FastCase{"CdRead", "CD", 1, 3276750000, "Seq.Read"}),
    [](const ::testing::TestParamInfo<FastCase> &info) { return info.param.Name; });
} // namespace
