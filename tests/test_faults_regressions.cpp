// Figures past 2^31 - 1 bytes a second, from a fast device and a large file: the largest figure
// a slot holds, never a run-time error that loses the run.
#include "test_faults_support.h"

#include <climits>

namespace {
using namespace faults_test;
struct FastCase {
    const char *Name;
    const char *Device;
    int Slot;
};
class FastDevice : public FaultFixture, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastDevice, FigurePastTheSlotsRangeIsTheLargestFigure) {
    App.HddBlocks = 400; // 26 MB written within one clock step: 2.6 GB/s
    fs::remove(root / "d" / "zdisc.img");
    MakeFile(root / "d" / "big.img", 70000000); // 65 535 000 bytes in two steps: 3.3 GB/s
    headless::SetClockStep(1);
    const RunRecord record = Run("seq", GetParam().Device);
    EXPECT_FALSE(record.PanelSeen) << record.Stdout;
    EXPECT_TRUE(record.ResultsDoor);
    EXPECT_EQ(App.SeqResults[GetParam().Slot], INT32_MAX);
}

INSTANTIATE_TEST_SUITE_P(Figures, FastDevice,
                         ::testing::Values(FastCase{"HddWrite", "HDD", 3},
                                           FastCase{"CdRead", "CD", 1}),
                         [](const ::testing::TestParamInfo<FastCase> &info) {
                             return info.param.Name;
                         });
} // namespace
