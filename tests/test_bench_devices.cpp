// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests on temporary drives: the files they leave, the records they read, and every
// figure's formula on a clock the test steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/cd_rom.h"
#include "bench/devices.h"
#include "bench/floppy.h"
#include "bench/hard_disk.h"
#include "bench/stopwatch.h"
#include "bench/transfer.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/core/random.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/access_hint.h"
#include "platform/runtime/files/fault_plan.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/find_file.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t Noon = 12u * 3600 * 100;
constexpr int32_t Untouched[4] = {0, 1111, 2222, 3333};
constexpr int32_t UntouchedRandom = 4444;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The files of a directory by lower-case name, with their sizes.
std::map<std::string, uintmax_t> Listing(const fs::path &directory) {
    std::map<std::string, uintmax_t> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory))
        files[Lower(entry.path().filename().string())] =
            entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

// The smallest box holding the pixels of a colour inside a region.
struct Box {
    int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1;
    bool Empty() const { return Right < 0; }
};
Box InkBox(uint16_t colour, int x1, int y1, int x2, int y2) {
    Box box;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (GetPixel(int16_t(x), int16_t(y)) == colour) {
                box.Left = std::min(box.Left, x), box.Right = std::max(box.Right, x);
                box.Top = std::min(box.Top, y), box.Bottom = std::max(box.Bottom, y);
            }
    return box;
}

// A progress line in the 8 x 8 font: its ink lies in the text's cells, from the first
// non-blank cell to the last.
void ExpectLineAt(int x, int y, const std::string &text, uint16_t colour) {
    const int first = int(text.find_first_not_of(' '));
    const int last = int(text.find_last_not_of(' '));
    const Box box = InkBox(colour, 0, y - 4, ScreenWidth - 1, y + 11);
    ASSERT_FALSE(box.Empty()) << text;
    EXPECT_GE(box.Left, x + 8 * first) << text;
    EXPECT_LT(box.Left, x + 8 * first + 8) << text;
    EXPECT_GE(box.Right, x + 8 * last) << text;
    EXPECT_LT(box.Right, x + 8 * last + 8) << text;
    EXPECT_GE(box.Top, y) << text;
    EXPECT_LT(box.Bottom, y + 8) << text;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench_test::StartBenchMachine();
        // The progress lines use the style in force; the 8 x 8 font makes their cells exact.
        SetTextStyle(DefaultFont, HorizDir, 1);
        SetColor(Yellow); // as the test menu leaves it
        std::copy(std::begin(Untouched), std::end(Untouched), App.SeqResults);
        App.RandResult = UntouchedRandom;
        startBlock = App.IoBuffer;
        heapBefore = HeapUsed();
        root = drives.Make("bench");
        floppy = drives.Map('a');
        hdd = drives.Map('c');
        cd = drives.Map('d');
        headless::SetClock(Noon);
        headless::SetClockStep(225); // every phase 2.25 s: exact in the 6-byte real
    }
    void TearDown() override {
        // Every test gives its block back and puts the start-up block back in IoBuffer.
        EXPECT_EQ(HeapUsed(), heapBefore);
        EXPECT_EQ(App.IoBuffer, startBlock);
        ClearFileFaults();
    }

    TemporaryDrives drives;
    fs::path root, floppy, hdd, cd;
    uint8_t *startBlock = nullptr;
    uint32_t heapBefore = 0;
};

// --- Floppy ---

struct FloppyCase {
    const char *Name;
    uint32_t Step;      // hundredths per phase
    int64_t Sequential; // Round(131 072 / t)
    int64_t Random;     // Round(512 / t)
};

// A figure as the table gives it, within the 6-byte real's 40 bits of a phase's time (a relative
// 1e-12: nothing for the figures of whole hundredths, a few units for one of 10^14).
void ExpectFigure(int64_t figure, int64_t expected) {
    EXPECT_NEAR(double(figure), double(expected), double(expected) * 1e-12);
}

class FloppyFigures : public DeviceTest, public ::testing::WithParamInterface<FloppyCase> {};

TEST_P(FloppyFigures, SequentialTestLeavesBothFilesAndItsThreeSlots) {
    headless::SetClockStep(GetParam().Step);
    FloppySequentialTest("a:\\testfile.tmp");
    const std::map<std::string, uintmax_t> expected{{"testfile.tmp", 131073}, {"tesst.tmp", 16384}};
    EXPECT_EQ(Listing(floppy), expected);
    EXPECT_TRUE(fs::is_empty(hdd));
    EXPECT_TRUE(fs::is_empty(cd));
    ExpectFigure(App.SeqResults[1], GetParam().Sequential);
    EXPECT_EQ(App.SeqResults[2], 0);
    ExpectFigure(App.SeqResults[3], GetParam().Sequential);
    EXPECT_EQ(App.RandResult, UntouchedRandom);
    ExpectLineAt(App.DoorRect.X + 185, App.DoorRect.Y + 40,
                 " Let's prepare test file on the diskette", Yellow);
    ExpectLineAt(App.DoorRect.X + 210, App.DoorRect.Y + 70, "Now TESTING,please wait...", Yellow);
}

TEST_P(FloppyFigures, RandomTestLeavesTheFileAndRandResult) {
    headless::SetClockStep(GetParam().Step);
    FloppyRandomTest("a:\\testfile.tmp");
    const std::map<std::string, uintmax_t> expected{{"testfile.tmp", 131073}};
    EXPECT_EQ(Listing(floppy), expected);
    ExpectFigure(App.RandResult, GetParam().Random);
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(App.SeqResults[slot], Untouched[slot]);
    ExpectLineAt(App.DoorRect.X + 200, App.DoorRect.Y + 70, "Now i'm testing random reading",
                 Yellow);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, FloppyFigures,
    ::testing::Values(FloppyCase{"ThreeQuarterSecond", 75, 174763, 683}, // 174 762.67, 682.67
                      FloppyCase{"TwoAndAQuarter", 225, 58254, 228},     // 58 254.2, 227.6
                      // A phase the clock did not see: its resolution, 1 ns, a lower bound.
                      FloppyCase{"StillClock", 0, 131072000000000, 512000000000}),
    [](const ::testing::TestParamInfo<FloppyCase> &info) { return info.param.Name; });

TEST_F(DeviceTest, FloppySequentialReadsRecordsZeroTo32767InPairs) {
    // 16 384 reads of two records: a fault planned for read 16 385 never strikes, one for read
    // 16 384 does; and all of them fit the 32 768 whole records from record 0.
    PlanFileFault(FileOperation::Read, 16385, EIO);
    EXPECT_NO_THROW(FloppySequentialTest("a:\\testfile.tmp"));
    ClearFileFaults();
    PlanFileFault(FileOperation::Read, 16384, EIO);
    EXPECT_THROW(FloppySequentialTest("a:\\testfile.tmp"), RunTimeError);
}

TEST_F(DeviceTest, FloppyRandomDraws128RecordsBelow30000WithoutReseeding) {
    PlanFileFault(FileOperation::Read, 129, EIO);
    FloppyRandomTest("a:\\testfile.tmp");
    ClearFileFaults();
    const uint32_t afterTest = RunTime.RandSeed;
    ResetRandom(); // the generator's start-up state, where the test began
    uint32_t highest = 0;
    for (int i = 0; i < 128; ++i)
        highest = std::max(highest, Random(30000));
    EXPECT_EQ(RunTime.RandSeed, afterTest);
    EXPECT_LT(highest, 30000u);
}

// --- Hard disk ---

struct HddCase {
    uint16_t Blocks;
    int32_t Read64; // Trunc(bytes / 2.25): 6 553 500 nominal, or what a short file delivered
    int32_t Read32; // Trunc(bytes / 2.25): 3 276 800 nominal, or what a short file delivered
    int32_t Write;  // Round(Blocks x 65 535 / 2.25)
    int32_t Random; // Round(16 384 / 2.25), 0 when the file is empty
};

class HddFigures : public DeviceTest, public ::testing::WithParamInterface<HddCase> {};

TEST_P(HddFigures, SequentialTestWritesTheFileAndItsThreeFigures) {
    App.HddBlocks = GetParam().Blocks;
    HddSequentialTest();
    const std::map<std::string, uintmax_t> expected{
        {"testfile.tmp", uintmax_t(GetParam().Blocks) * 65535}};
    EXPECT_EQ(Listing(hdd), expected);
    EXPECT_EQ(App.SeqResults[1], GetParam().Read64);
    EXPECT_EQ(App.SeqResults[2], GetParam().Read32);
    EXPECT_EQ(App.SeqResults[3], GetParam().Write);
    EXPECT_EQ(App.RandResult, UntouchedRandom);
    ExpectLineAt(App.DoorRect.X + 200, App.DoorRect.Y + 40, "c:\\testfile.tmp", Yellow);
    ExpectLineAt(App.DoorRect.X + 200, App.DoorRect.Y + 70, "...Testing Hard Disk c", Yellow);
}

TEST_P(HddFigures, RandomTestRewritesTheFileIn16KBlocks) {
    App.HddBlocks = GetParam().Blocks;
    HddRandomTest("c:\\testfile.tmp");
    const std::map<std::string, uintmax_t> expected{
        {"testfile.tmp", uintmax_t(GetParam().Blocks) * 16384}};
    EXPECT_EQ(Listing(hdd), expected);
    EXPECT_EQ(App.RandResult, GetParam().Random);
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(App.SeqResults[slot], Untouched[slot]);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, HddFigures,
    ::testing::Values(
        // The last 64 KB read delivers 65 534 bytes: all but the skipped byte, nominal stands.
        HddCase{100, 2912666, 1456355, 2912667, 7282},
        HddCase{101, 2912666, 1456355, 2941793, 7282},
        // Files written shorter than the phases: the figure divides what the reads delivered
        // (from byte 1 on); a file cut under the test is a read error instead.
        HddCase{51, 1485459, 1456355, 1485460, 7282}, HddCase{50, 1456332, 1456332, 1456333, 7282},
        HddCase{1, 29126, 29126, 29127, 7282},
        // Nothing written, nothing read: every figure "Not tested", no division by zero.
        HddCase{0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<HddCase> &info) {
        return "Blocks" + std::to_string(info.param.Blocks);
    });

TEST_F(DeviceTest, HddTestsUseTheDriveOfHddLetter) {
    const fs::path e = drives.Map('e');
    App.HddLetter = 'e';
    App.HddBlocks = 2;
    HddSequentialTest();
    EXPECT_EQ(Listing(e).at("testfile.tmp"), 2u * 65535);
    HddRandomTest(HddTestFileName());
    EXPECT_EQ(Listing(e).at("testfile.tmp"), 2u * 16384);
    EXPECT_TRUE(fs::is_empty(hdd));
}

TEST_F(DeviceTest, HddRandomReadsStayClearOfTheEndOfATinyFile) {
    // One block: 4096 records, draws from 0 to 3095. Drawing over all 4096 records would read
    // past the end in about every second run; eight runs from different clock seeds stay clear.
    App.HddBlocks = 1;
    for (uint32_t start = 0; start < 8; ++start) {
        headless::SetClock(Noon + 137 * start);
        EXPECT_NO_THROW(HddRandomTest("c:\\testfile.tmp")) << "start " << start;
    }
}

// --- What each timed phase covers ---

// At one reading of the clock: whether the test holds its block and has its file open, how many
// times it has dropped a file's cached pages so far (never between a phase's two readings), and
// how many times it has told the kernel that a file's reads are random (the random phases only,
// before their first reading).
struct ClockMoment {
    bool BlockHeld, FileOpen;
    uint64_t Drops = 0;
    uint64_t Hints = 0;
    bool operator==(const ClockMoment &) const = default;
};
std::ostream &operator<<(std::ostream &out, const ClockMoment &moment) {
    return out << "{block " << moment.BlockHeld << ", file " << moment.FileOpen << ", drops "
               << moment.Drops << ", hints " << moment.Hints << "}";
}

bool IsOpen(const fs::path &file) {
    std::error_code ignored;
    const fs::path target = fs::canonical(file, ignored);
    for (const fs::directory_entry &fd : fs::directory_iterator("/proc/self/fd"))
        if (fs::read_symlink(fd.path(), ignored) == target)
            return true;
    return false;
}

struct PhaseCase {
    const char *Name;
    std::function<void()> Run;
    char Drive;                       // the drive of the file watched
    const char *FileName;             // as it lies in the drive's directory
    std::vector<ClockMoment> Moments; // at each clock reading, in order
};

class TimedPhases : public DeviceTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(TimedPhases, EachPhaseCoversItsOwnStepsAndNoOthers) {
    App.HddBlocks = 3;
    MakeSparseFile(cd / "disc.img", LargeFileSize);
    const fs::path file = root / std::string(1, GetParam().Drive) / GetParam().FileName;
    std::vector<ClockMoment> moments;
    // Only the clock is polled inside these tests (the CD search finds its file at once).
    const uint64_t dropsBefore = PageDrops(), hintsBefore = RandomReadHints();
    headless::SetPollHook([&] {
        moments.push_back({HeapUsed() > heapBefore, IsOpen(file), PageDrops() - dropsBefore,
                           RandomReadHints() - hintsBefore});
    });
    GetParam().Run();
    headless::SetPollHook(nullptr);
    EXPECT_EQ(moments, GetParam().Moments);
}

constexpr ClockMoment Dropped(ClockMoment moment, uint64_t drops) {
    moment.Drops = drops;
    return moment;
}
// After one page drop and one random-access hint.
constexpr ClockMoment Hinted(ClockMoment moment) {
    moment.Drops = 1;
    moment.Hints = 1;
    return moment;
}
constexpr ClockMoment HeldOpen{true, true}, HeldClosed{true, false}, Neither{false, false};

INSTANTIATE_TEST_SUITE_P(
    Tests, TimedPhases,
    ::testing::Values(
        // The write phase includes the close; the read phase ends before it.
        PhaseCase{"FloppySequential",
                  [] { FloppySequentialTest("a:\\testfile.tmp"); },
                  'a',
                  "testfile.tmp",
                  {HeldOpen, HeldClosed, Dropped(HeldOpen, 1), Dropped(HeldOpen, 1)}},
        // The random phase includes the close; the block goes back after the reading.
        PhaseCase{"FloppyRandom",
                  [] { FloppyRandomTest("a:\\testfile.tmp"); },
                  'a',
                  "testfile.tmp",
                  {Hinted(HeldOpen), Hinted(HeldClosed)}},
        // The write phase covers getting the block to giving it back; each read phase covers
        // only the reads.
        PhaseCase{"HddSequential",
                  [] { HddSequentialTest(); },
                  'c',
                  "testfile.tmp",
                  {Neither, Neither, Dropped(HeldOpen, 1), Dropped(HeldOpen, 1),
                   Dropped(HeldOpen, 2), Dropped(HeldOpen, 2)}},
        // Randomize reads the clock first, before the block is taken.
        PhaseCase{"HddRandom",
                  [] { HddRandomTest("c:\\testfile.tmp"); },
                  'c',
                  "testfile.tmp",
                  {Neither, Hinted(HeldOpen), Hinted(HeldClosed)}},
        // The figure's reading comes after the block is given back and the file closed.
        PhaseCase{"CdSequential",
                  [] { CdSequentialTest(); },
                  'd',
                  "disc.img",
                  {Dropped(HeldOpen, 1), Dropped(HeldOpen, 1), Dropped(Neither, 1)}},
        PhaseCase{"CdRandom",
                  [] { CdRandomTest(); },
                  'd',
                  "disc.img",
                  {Neither, Hinted(HeldOpen), Hinted(HeldClosed)}}),
    [](const ::testing::TestParamInfo<PhaseCase> &info) { return info.param.Name; });

TEST(DrawRecord, DrawsOverTheWholeRangeAndRecordZeroForAnEmptyOne) {
    headless::Reset();
    for (const int32_t range : {1, 3096, 408600, 523264, INT32_MAX}) {
        int32_t highest = 0;
        for (int i = 0; i < 2000; ++i) {
            const int32_t record = DrawRecord(range);
            ASSERT_GE(record, 0);
            ASSERT_LT(record, range);
            highest = std::max(highest, record);
        }
        // Uniform over the range, not only its low 16 bits.
        EXPECT_GE(highest, range - 1 - range / 100) << range;
    }
    for (const int32_t range : {0, -1, -1000, INT32_MIN}) {
        const uint32_t seed = RunTime.RandSeed;
        EXPECT_EQ(DrawRecord(range), 0);
        EXPECT_EQ(RunTime.RandSeed, seed) << "an empty range draws nothing";
    }
}

// --- CD-ROM ---

TEST_F(DeviceTest, CdSearchTakesTheFirstPlainFileOf2MBInNameOrder) {
    MakeSparseFile(cd / "a.dat", 1 << 20);
    MakeSparseFile(cd / "b.dat", LargeFileSize - 1);
    MakeSparseFile(cd / "c.dat", LargeFileSize);
    MakeSparseFile(cd / "d.dat", 3 << 20);
    MakeSparseFile(cd / ".big", 4 << 20); // hidden: not a plain file
    fs::create_directory(cd / "a_dir");
    SearchRec found;
    ASSERT_TRUE(FindLargeCdFile(found));
    EXPECT_EQ(Lower(found.Name.Text()), "c.dat");
    EXPECT_EQ(found.Size, LargeFileSize);
    ExpectLineAt(App.DoorRect.X + 210, App.DoorRect.Y + 40, "Looking for file >2MB in d:\\",
                 Yellow);
    ExpectLineAt(App.DoorRect.X + 210, App.DoorRect.Y + 70,
                 "Found file " + found.Name + " ...Testing...", White);
}

struct CdCase {
    const char *Name;
    uintmax_t Size;
    int32_t Sequential; // Trunc(bytes / 4.5): the phase and the close after it, two clock steps
};

class CdFigures : public DeviceTest, public ::testing::WithParamInterface<CdCase> {};

TEST_P(CdFigures, SequentialTestReadsTheFileAndWritesNothing) {
    MakeSparseFile(cd / "disc.img", GetParam().Size);
    const std::map<std::string, uintmax_t> before = Listing(cd);
    CdSequentialTest();
    EXPECT_EQ(App.SeqResults[1], GetParam().Sequential);
    EXPECT_EQ(App.SeqResults[2], 0);
    EXPECT_EQ(App.SeqResults[3], 0);
    EXPECT_EQ(App.RandResult, UntouchedRandom);
    EXPECT_EQ(Listing(cd), before);
    EXPECT_TRUE(fs::is_empty(floppy));
    EXPECT_TRUE(fs::is_empty(hdd));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CdFigures,
    ::testing::Values(CdCase{"Smallest", 2097152, 466033},     // blocks of 2097
                      CdCase{"TenMillion", 10000000, 2222222}, // blocks of 10 000
                      // Beyond the transfer block: 1000 blocks of 65 535, 65 535 000 bytes.
                      CdCase{"SeventyMillion", 70000000, 14563333},
                      CdCase{"TwoGigabytes", (uintmax_t(1) << 31) + 5, 14563333}),
    [](const ::testing::TestParamInfo<CdCase> &info) { return info.param.Name; });

TEST_F(DeviceTest, CdRandomTestReadsTheFoundFile) {
    MakeSparseFile(cd / "disc.img", LargeFileSize);
    CdRandomTest();
    EXPECT_EQ(App.RandResult, 7282); // Round(16 384 / 2.25)
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(App.SeqResults[slot], Untouched[slot]);
    EXPECT_EQ(Listing(cd).size(), 1u);
}

// A search over a crowded root can still be abandoned with a key, which the search takes: it
// was typed to stop the search, and no later screen reads it as its answer.
TEST_F(DeviceTest, CdSearchAbandonedWithAKeyTakesTheKey) {
    for (int i = 0; i < 2000; ++i)
        MakeSparseFile(cd / std::string("f").append(std::to_string(i)).append(".dat"), 1000);
    uint64_t pollsAtKey = 0;
    headless::SetPollHook([&] {
        if (headless::PollCount() == 500) {
            pollsAtKey = headless::PollCount();
            headless::PushKey('x');
        }
    });
    CdSequentialTest();
    const uint64_t pollsAfterSearch = headless::PollCount();
    headless::SetPollHook(nullptr);
    EXPECT_EQ(pollsAtKey, 500u);
    EXPECT_LT(pollsAfterSearch, 510u) << "the search stopped at the key";
    EXPECT_TRUE(CdSearchAbandoned());
    EXPECT_EQ(headless::PendingKeys(), 0u);
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(App.SeqResults[slot], Untouched[slot]);
    EXPECT_EQ(App.RandResult, UntouchedRandom);
    EXPECT_TRUE(InkBox(White, 0, App.DoorRect.Y + 66, 639, App.DoorRect.Y + 80).Empty());
    EXPECT_TRUE(InkBox(Red, 0, App.DoorRect.Y + 66, 639, App.DoorRect.Y + 80).Empty());
}

struct NothingFoundCase {
    const char *Name;
    std::function<void(const fs::path &cd)> Arrange;
    const char *Line;
};

class CdNothingFound : public DeviceTest, public ::testing::WithParamInterface<NothingFoundCase> {};

// Both tests give up by themselves and say why; the line stays on the screen for 1.5 s of the
// clock, waiting with the polls that let the window show it, before anything can cover it.
TEST_P(CdNothingFound, SaysSoForAMomentAndAbandons) {
    GetParam().Arrange(cd);
    headless::SetClockStep(1);
    const int lineTop = App.DoorRect.Y + 66, lineBottom = App.DoorRect.Y + 80;
    for (auto test : {CdSequentialTest, CdRandomTest}) {
        ClearDevice();
        int64_t firstSeen = -1, lastSeen = -1;
        headless::SetPollHook([&] {
            if (headless::PollCount() > 200'000)
                headless::PushKey('x'); // a search that never ends fails here instead of hanging
            if (InkBox(Red, 0, lineTop, 639, lineBottom).Empty())
                return;
            lastSeen = headless::Clock();
            if (firstSeen < 0)
                firstSeen = lastSeen;
        });
        test();
        headless::SetPollHook(nullptr);
        ExpectLineAt(App.DoorRect.X + 210, App.DoorRect.Y + 70, GetParam().Line, Red);
        EXPECT_GE(firstSeen, 0) << "no wait while the line was up";
        EXPECT_GE(lastSeen - firstSeen, 150);
        EXPECT_EQ(headless::PendingKeys(), 0u);
    }
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(App.SeqResults[slot], Untouched[slot]);
    EXPECT_EQ(App.RandResult, UntouchedRandom);
}

INSTANTIATE_TEST_SUITE_P(
    Roots, CdNothingFound,
    ::testing::Values(NothingFoundCase{"EmptyRoot", [](const fs::path &) {},
                                       "Drive not ready or no files"},
                      NothingFoundCase{"NoDrive", [](const fs::path &) { SetDrive('d', ""); },
                                       "Drive not ready or no files"},
                      NothingFoundCase{"OnlySmallFiles",
                                       [](const fs::path &cd) {
                                           std::ofstream(cd / "a.dat") << "small";
                                           MakeSparseFile(cd / "b.dat", LargeFileSize - 1);
                                           fs::create_directory(cd / "big_dir");
                                       },
                                       "No file of 2 MB or more"}),
    [](const ::testing::TestParamInfo<NothingFoundCase> &info) { return info.param.Name; });

// The table is what every part of the program finds a test by: a row added with the name, mode,
// option or icon of another would be found in its stead, and a door's icon must open a door.
TEST(BenchTable, EachRowIsFoundByItsOwnKeys) {
    for (const BenchTest &test : BenchTests()) {
        SCOPED_TRACE(std::string(test.Name));
        EXPECT_EQ(TestNamed(test.Name), &test);
        if (!test.Mode.empty()) {
            EXPECT_EQ(TestOfMode(test.Mode), &test);
            EXPECT_FALSE(test.DoorTitle.empty());
        }
        if (!test.Option.empty()) {
            EXPECT_EQ(TestOfOption(test.Option), &test);
        }
        if (test.Icon != 0) {
            EXPECT_EQ(TestOfIcon(test.Icon), &test);
            EXPECT_FALSE(test.Mode.empty()) << "an icon opens the test's door";
        }
        EXPECT_FALSE(test.Labels.empty());
        EXPECT_TRUE(test.Letter && ((test.Sequential && test.FileBytes) || test.Measure));
    }
    for (int icon = 1; icon <= 3; ++icon)
        EXPECT_NE(TestOfIcon(icon), nullptr) << "icon " << icon;
    EXPECT_EQ(TestNamed(""), nullptr);
    EXPECT_EQ(TestOfMode(""), nullptr);
    EXPECT_EQ(TestOfMode("main"), nullptr);
}

} // namespace
