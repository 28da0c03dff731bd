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

// The time left is the bytes left at the pace so far, rounded up to a whole second.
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
    // A phase the run does not name; one that counted past its total tells no time.
    {"", 10, 100, Second, "10 / 100 bytes  9 s left"},
    {"", 200, 100, Second, "200 / 100 bytes"},
};

TEST(FiguresProgress, TheLineSaysTheBytesAndTheTimeLeft) {
    for (const TextCase &c : TextCases) {
        SCOPED_TRACE(c.Text);
        progress::Reading reading;
        reading.Active = true;
        reading.Done = c.Done;
        reading.Total = c.Total;
        reading.StartNanoseconds = 5 * Second;
        EXPECT_EQ(ProgressText(c.Label, reading, 5 * Second + c.Elapsed), c.Text);
    }
}

struct NamerStep {
    uint64_t Start, Total, Done;
    std::string_view Label;
};

void CheckNames(std::vector<ProgressPhase> phases, const std::vector<NamerStep> &steps) {
    PhaseNamer namer(std::move(phases));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "step " << i);
        progress::Reading reading;
        reading.Active = true;
        reading.StartNanoseconds = steps[i].Start;
        reading.Total = steps[i].Total;
        reading.Done = steps[i].Done;
        EXPECT_EQ(namer.LabelOf(reading), steps[i].Label);
    }
}

// A hard-disk run of 100 blocks: the write and the 64K reads move the same bytes, and the random
// test writes its file untimed before its reads.
TEST(FiguresProgress, EachNewPhaseIsTheNextOfTheRunWithItsBytes) {
    CheckNames({{"64K Write", 6553500},
                {"64K Seq.R", 6553500},
                {"32K SeqR", 3276800},
                {"Rand. Read", 16384}},
               {
                   {1, 6553500, 0, "64K Write"},
                   {1, 6553500, 65535, "64K Write"}, // the same phase, read again
                   {2, 6553500, 0, "64K Seq.R"},
                   {3, 3276800, 0, "32K SeqR"},
                   {4, 1638400, 0, ""}, // not one of the run's phases
                   {5, 16384, 0, "Rand. Read"},
                   {6, 16384, 0, ""}, // past the run's last phase
               });
}

// On a clock that stands still (the stepped test clock) two phases may start at the same moment:
// a count gone back, or another total, is a new phase too.
TEST(FiguresProgress, APhaseStartedAtTheSameMomentIsStillANewOne) {
    CheckNames({{"1K Seq.Write", 131072}, {"1K Seq.Read", 131072}, {"Rand. Read", 512}},
               {
                   {7, 131072, 1024, "1K Seq.Write"},
                   {7, 131072, 131072, "1K Seq.Write"},
                   {7, 131072, 0, "1K Seq.Read"},
                   {7, 131072, 4096, "1K Seq.Read"},
                   {7, 512, 4, "Rand. Read"},
               });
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

// The reporter shows what the test counts, rewrites the one line, and leaves the terminal's line
// blank at its end.
TEST(FiguresProgress, TheReporterRewritesOneLineAndClearsIt) {
    char path[] = "/tmp/korvena-progress-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    std::FILE *out = std::fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    progress::End();
    {
        ProgressReporter reporter(out, {{"64K Write", 1000000}, {"64K Seq.R", 200}},
                                  std::chrono::milliseconds(5));
        progress::Begin({}, 1000000);
        progress::Count(123456);
        EXPECT_TRUE(WaitFor(path, [](const std::string &text) {
            return text.find("\r64K Write  123456 / 1000000 bytes") != std::string::npos;
        }));
        progress::Count(1000);
        EXPECT_TRUE(WaitFor(path, [](const std::string &text) {
            return text.find("\r64K Write  124456 / 1000000 bytes") != std::string::npos;
        }));
        progress::End();
        progress::Begin({}, 200);
        progress::Count(20);
        // One line rewritten: never a line end.
        EXPECT_TRUE(WaitFor(path, [](const std::string &text) {
            return text.find("\r64K Seq.R  20 / 200 bytes") != std::string::npos &&
                   text.find('\n') == std::string::npos;
        }));
        reporter.Stop();
        progress::End();
    }
    std::fclose(out);
    const std::string text = Contents(path);
    unlink(path);
    // The last line drawn is overwritten with blanks and the cursor left at its start.
    const std::size_t last = text.rfind("\r64K Seq.R  20 / 200 bytes");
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
        ProgressReporter reporter(out, {}, std::chrono::milliseconds(1));
        // Its thread's reads of an idle counter, a few of them.
        while (reporter.Readings() < 5)
            std::this_thread::yield();
    }
    std::fclose(out);
    EXPECT_EQ(Contents(path), "");
    unlink(path);
}

} // namespace

// The labels come from the bytes each phase says it will move, so they must follow what the tests
// really count: each run's phases, read at their ends, named as the results door names the
// figure they time; the files the random tests write first have none.
struct LabelCase {
    const char *Device;
    uint16_t Blocks;
    std::vector<std::string> Labels;
};

void PrintTo(const LabelCase &c, std::ostream *out) { *out << c.Device << "_" << c.Blocks; }

class RunPhases : public testing::TestWithParam<LabelCase> {};

TEST_P(RunPhases, AreNamedAsTheFiguresTheyTime) {
    const LabelCase &c = GetParam();
    bench_test::StartBenchMachine();
    TemporaryDrives drives;
    const std::filesystem::path root = drives.Make("phases");
    for (const char letter : {'a', 'c', 'd'})
        drives.Map(letter);
    MakeSparseFile(root / "d" / "big.dat", 2100000);
    setenv("KORVENA_HISTORY", "off", 1);
    App.HddBlocks = c.Blocks;
    App.DoorMode = c.Device;
    std::vector<progress::Reading> ends;
    progress::WatchPhaseEnds([&](const progress::Reading &reading) { ends.push_back(reading); });
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MeasureRun("full", c.Device), 0);
    ::testing::internal::GetCapturedStdout();
    progress::WatchPhaseEnds(nullptr);
    unsetenv("KORVENA_HISTORY");

    PhaseNamer namer(PhasesOfRun(c.Device, "full", c.Blocks));
    std::vector<std::string> labels;
    for (const progress::Reading &reading : ends)
        labels.emplace_back(namer.LabelOf(reading));
    EXPECT_EQ(labels, c.Labels);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RunPhases,
    testing::Values(
        // 100 blocks: the read phases move all of the file but its first byte.
        LabelCase{"HDD", 100, {"64K Write", "64K Seq.R", "32K SeqR", "", "Rand. Read"}},
        LabelCase{"HDD", 200, {"64K Write", "64K Seq.R", "32K SeqR", "", "Rand. Read"}},
        LabelCase{"FDD", 100, {"1K Seq.Write", "", "1K Seq.Read", "", "Rand. Read"}},
        LabelCase{"CD", 100, {"Seq.Read", "Rand. Read"}}),
    [](const testing::TestParamInfo<LabelCase> &info) {
        return std::string(info.param.Device) + "_" + std::to_string(info.param.Blocks);
    });
