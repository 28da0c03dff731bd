// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-figures' progress line: its text, the phases it names, and the reporter's thread
// rewriting one line from what the tests count and clearing it at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/dispatch.h"
#include "bench/tools/figures_progress.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/machine/progress.h"

namespace {

constexpr uint64_t Second = 1000000000;

struct TextCase {
    std::string_view Label;
    uint64_t Done, Total, Elapsed;
    std::string_view Text;
};

// The run's bytes done of all its phases; its time left is the bytes left at the run's pace so
// far, rounded up to a whole second.
const TextCase TextCases[] = {
    {"64K Write", 123456789, 1743000000, 1 * Second,
     "64K Write  123456789 / 1743000000 bytes  14 s left"},
    {"64K Write", 871500000, 1743000000, 6 * Second,
     "64K Write  871500000 / 1743000000 bytes  6 s left"},
    {"32K SeqR", 1, 3, Second / 2, "32K SeqR  1 / 3 bytes  1 s left"},
    {"Rand. Read", 16384, 16384, 3 * Second, "Rand. Read  16384 / 16384 bytes  0 s left"},
    // Nothing counted yet, no time gone: no pace to tell the time left by.
    {"1K Seq.Write", 0, 131072, 2 * Second, "1K Seq.Write  0 / 131072 bytes"},
    {"Seq.Read", 500, 1000, 0, "Seq.Read  500 / 1000 bytes"},
    // A phase the run does not name; a run that counted past its total tells no time.
    {"", 10, 100, Second, "10 / 100 bytes  9 s left"},
    {"", 200, 100, Second, "200 / 100 bytes"},
};

TEST(FiguresProgress, TheLineSaysTheBytesAndTheTimeLeft) {
    for (const TextCase &c : TextCases) {
        SCOPED_TRACE(c.Text);
        progress::Reading reading;
        reading.RunActive = true;
        reading.Label = c.Label;
        reading.RunDone = c.Done;
        reading.RunTotal = c.Total;
        reading.RunStartNanoseconds = 5 * Second;
        // The phase's own bytes and start are not the line's.
        reading.Active = true;
        reading.Done = 1;
        reading.Total = 2;
        reading.StartNanoseconds = 5 * Second + c.Elapsed / 2;
        EXPECT_EQ(ProgressText(reading, 5 * Second + c.Elapsed), c.Text);
    }
}

std::string Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (at most 20 s) until the file's bytes satisfy the condition; false if they never do.
template <typename Condition> bool WaitFor(const std::string &path, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (condition(Contents(path)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The reporter shows what the test counts, in the whole run, rewrites the one line (between two
// phases too), and leaves the terminal's line blank at its end.
TEST(FiguresProgress, TheReporterRewritesOneLineAndClearsIt) {
    char path[] = "/tmp/korvena-progress-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    std::FILE *out = std::fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    progress::End();
    {
        ProgressReporter reporter(out, std::chrono::milliseconds(5));
        progress::BeginRun({{3, "64K Write", 1000000}, {1, "64K Seq.R", 200}});
        progress::Begin({}, 1000000, 3);
        progress::Count(123456);
        EXPECT_TRUE(WaitFor(path, [](const std::string &text) {
            return text.find("\r64K Write  123456 / 1000200 bytes") != std::string::npos;
        }));
        progress::Count(1000);
        EXPECT_TRUE(WaitFor(path, [](const std::string &text) {
            return text.find("\r64K Write  124456 / 1000200 bytes") != std::string::npos;
        }));
        progress::Count(1000000 - 124456);
        progress::End();
        EXPECT_TRUE(WaitFor(path, [](const std::string &text) {
            return text.find("\r64K Write  1000000 / 1000200 bytes") != std::string::npos;
        }));
        progress::Begin({}, 200, 1);
        progress::Count(20);
        // One line rewritten: never a line end.
        EXPECT_TRUE(WaitFor(path, [](const std::string &text) {
            return text.find("\r64K Seq.R  1000020 / 1000200 bytes") != std::string::npos &&
                   text.find('\n') == std::string::npos;
        }));
        reporter.Stop();
        progress::End();
        progress::EndRun();
    }
    std::fclose(out);
    const std::string text = Contents(path);
    unlink(path);
    // The last line drawn is overwritten with blanks and the cursor left at its start.
    const std::size_t last = text.rfind("\r64K Seq.R  1000020 / 1000200 bytes");
    ASSERT_NE(last, std::string::npos);
    const std::size_t end = text.find_first_of('\r', last + 1);
    ASSERT_NE(end, std::string::npos);
    const std::string after = text.substr(end);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after.front(), '\r');
    EXPECT_EQ(after.back(), '\r');
    EXPECT_EQ(after.find_first_not_of(" \r"), std::string::npos) << after;
    EXPECT_GE(std::count(after.begin(), after.end(), ' '), std::ptrdiff_t(end - last - 1));
}

// With no phase running the reporter writes nothing at all: a run that never counts leaves the
// terminal as it was.
TEST(FiguresProgress, NoPhaseNoLine) {
    char path[] = "/tmp/korvena-progress-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    std::FILE *out = std::fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    progress::End();
    {
        ProgressReporter reporter(out, std::chrono::milliseconds(1));
        // Its thread's reads of an idle counter, a few of them.
        while (reporter.Readings() < 5)
            std::this_thread::yield();
    }
    std::fclose(out);
    EXPECT_EQ(Contents(path), "");
    unlink(path);
}

} // namespace

// A run's progress follows its plan: each phase the tests begin is the plan's next, with the slot
// it measures (so it is named as the figure it times) and, where the plan knows them before the
// run, the bytes it moves; the run's total is the bytes of all of them.
struct PlanCase {
    const char *Device;
    uint16_t Blocks;
    std::vector<uint16_t> Slots;
};

void PrintTo(const PlanCase &c, std::ostream *out) { *out << c.Device << "_" << c.Blocks; }

class RunPlans : public testing::TestWithParam<PlanCase> {};

TEST_P(RunPlans, AreThePhasesTheTestsGoThrough) {
    const PlanCase &c = GetParam();
    TemporaryDrives drives;
    bench_test::ReadyForARealRun(drives, "phases", c.Device, c.Blocks);
    const std::vector<progress::Phase> plan = RunPlan("full", c.Device);
    std::vector<progress::Reading> ends;
    progress::WatchPhaseEnds([&](const progress::Reading &reading) { ends.push_back(reading); });
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MeasureRun("full", c.Device), 0);
    ::testing::internal::GetCapturedStdout();
    progress::WatchPhaseEnds(nullptr);
    unsetenv("KORVENA_HISTORY");

    const std::string_view *labels = ResultLabels(c.Device);
    ASSERT_NE(labels, nullptr);
    std::vector<uint16_t> planned, run;
    for (const progress::Phase &phase : plan)
        planned.push_back(phase.Slot);
    for (const progress::Reading &reading : ends)
        run.push_back(reading.Slot);
    EXPECT_EQ(planned, c.Slots);
    EXPECT_EQ(run, c.Slots);
    ASSERT_EQ(ends.size(), plan.size());
    uint64_t all = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "phase " << i);
        const progress::Reading &end = ends[i];
        const std::string_view label = labels[end.Slot - 1]; // slot 4: the fourth row
        EXPECT_EQ(plan[i].Label, label);
        EXPECT_EQ(end.Label, label);
        if (plan[i].Bytes != 0) {
            EXPECT_EQ(end.Total, plan[i].Bytes);
        }
        EXPECT_EQ(end.Done, end.Total);
        all += end.Total;
        EXPECT_EQ(end.RunDone, all);
    }
    EXPECT_EQ(ends.back().RunTotal, all);
    EXPECT_FALSE(progress::Read().RunActive) << "the run's progress ended with it";
}

INSTANTIATE_TEST_SUITE_P(Devices, RunPlans,
                         testing::Values(
                             // 100 blocks: the read phases move all of the file but its first byte.
                             PlanCase{"HDD", 100, {3, 1, 2, 4, 4}},
                             PlanCase{"HDD", 200, {3, 1, 2, 4, 4}},
                             PlanCase{"FDD", 100, {3, 1, 1, 4, 4}}, PlanCase{"CD", 100, {1, 4}}),
                         [](const testing::TestParamInfo<PlanCase> &info) {
                             return std::string(info.param.Device) + "_" +
                                    std::to_string(info.param.Blocks);
                         });
