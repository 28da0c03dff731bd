// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests' run on a temporary drive: every job measured with its passes, seeds and
// latencies and the file gone afterwards; the fallbacks (threads, buffered) said in every figure;
// a stop keeps the jobs done and marks the rest; a signal removes the file; no room, a name that
// is no regular file of its own, or a held drive refuse the run before anything is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <liburing.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/device/device_file.h"
#include "bench/device/device_json.h"
#include "bench/device/device_tests.h"
#include "bench/device/engine.h"
#include "bench/device/host_calls.h"
#include "drive_test_support.h"
#include "platform/runtime/drives/drive_hold.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/partial_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using device::EngineChoice;
using device::Mark;

// Runs the device tests against a temporary directory mapped as drive c, then checks the returned
// figures, the JSON made from them and what is left in the directory. The DeviceRun fixture
// supplies the drive, the progress and the stop flag; the parameterized fixtures derive from it
// and vary the host's answers, the free room, what already bears the file's name, or the ending
// signal. Host calls are replaced through the shared table device::Host(), which must be set
// before Run and is restored around each test. The last test bypasses the fixture and drives the
// engines directly on a file of its own.
constexpr uint64_t FileBytes = 16 << 20;

// Jobs by label, for Settings::Run.
std::bitset<device::Jobs.size()> Only(std::initializer_list<std::string_view> labels) {
    // Starts with no job selected; a label that matches no entry of the table leaves its bit unset
    // without any error.
    std::bitset<device::Jobs.size()> run;
    for (std::size_t index = 0; index < device::Jobs.size(); ++index)
        for (const std::string_view label : labels)
            if (device::Jobs[index].Label == label)
                run.set(index);
    return run;
}

// Without an argument every job runs: Only({}) yields an empty set of the right size and set()
// then turns on all its bits. Two short passes keep a full run quick while still letting tests
// compare one pass with another.
device::Settings Quick(std::bitset<device::Jobs.size()> run = Only({}).set()) {
    device::Settings settings;
    settings.FileBytes = FileBytes;
    settings.Passes = 2;
    settings.PassDuration = 20ms;
    settings.Run = run;
    return settings;
}

// What this host gives: direct I/O in the directory's file system, and io_uring.
bool DirectWorksIn(const fs::path &directory) {
    const fs::path probe = directory / "direct-probe";
    const int handle = open(probe.c_str(), O_CREAT | O_RDWR | O_DIRECT | O_CLOEXEC, 0644);
    if (handle >= 0)
        close(handle);
    // Removed whether or not the open succeeded, since a file system may create the name before it
    // refuses O_DIRECT. A probe left behind would also break the checks that the directory is
    // empty.
    fs::remove(probe);
    return handle >= 0;
}

bool UringWorks() {
    io_uring ring{};
    // Asks for a real one-entry ring, so a kernel without io_uring and one that forbids it both
    // count as not working. The ring is torn down only when its set-up succeeded.
    if (io_uring_queue_init(1, &ring, 0) != 0)
        return false;
    io_uring_queue_exit(&ring);
    return true;
}

class DeviceRun : public testing::Test {
protected:
    void SetUp() override {
        drives_.Make("device");
        directory_ = drives_.Map('c');
        // The host table outlives a single test, so it is reset here and again in TearDown;
        // otherwise a replaced call would carry over into the next test.
        device::Host() = device::HostCallsDefault();
    }
    void TearDown() override { device::Host() = device::HostCallsDefault(); }

    device::DeviceRun Run(const device::Settings &settings) {
        // Passes the fixture's own progress and stop flag, which lets a watcher thread follow or
        // stop the run while this call blocks.
        return device::RunDeviceTests('c', settings, progress_, stop_);
    }
    // Lists whatever lies in the drive's directory, not just the test file, so an empty result
    // shows that the run left nothing under any name.
    std::vector<std::string> Left() const {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(directory_))
            names.push_back(entry.path().filename().string());
        return names;
    }
    fs::path TestFile() const { return directory_ / std::string(device::FileName); }

    TemporaryDrives drives_;
    fs::path directory_;
    device::Progress progress_;
    // Atomic because a watcher thread sets it while the run is reading it on another.
    std::atomic<bool> stop_{false};
};

TEST_F(DeviceRun, MeasuresEveryJobAndRemovesTheFile) {
    const device::DeviceRun run = Run(Quick());
    ASSERT_FALSE(run.Failure) << run.Failure->Note;
    // The expected mode is probed on the host rather than fixed, so the test holds both where
    // direct I/O or io_uring works and where it does not.
    const bool direct = DirectWorksIn(directory_);
    const std::string_view engine = UringWorks() ? "io_uring" : "threads";
    EXPECT_EQ(run.Direct, direct);
    EXPECT_EQ(run.Engine, engine);
    ASSERT_EQ(run.Figures.size(), device::Jobs.size());
    for (std::size_t index = 0; index < run.Figures.size(); ++index) {
        const device::Figure &figure = run.Figures[index];
        const device::Job &job = device::Jobs[index];
        SCOPED_TRACE(job.Label);
        EXPECT_EQ(figure.Label, job.Label);
        EXPECT_EQ(figure.FigureMark, Mark::Measured);
        EXPECT_EQ(figure.Direct, direct);
        EXPECT_EQ(figure.Engine, engine);
        EXPECT_EQ(figure.QueueDepth, job.QueueDepth);
        EXPECT_EQ(figure.BlockBytes, job.BlockBytes);
        ASSERT_EQ(figure.Passes.size(), 2u);
        // The headline speed is that of the better pass, not an average of the two.
        EXPECT_EQ(figure.BytesPerSecond, std::max(figure.Passes[0], figure.Passes[1]));
        EXPECT_GT(figure.BytesPerSecond, 0);
        EXPECT_EQ(figure.Bytes, figure.Ios * job.BlockBytes);
        // The tolerance is relative, one part in a million, because the rate is worked out in
        // floating point.
        EXPECT_NEAR(figure.Iops, double(figure.Ios) / figure.Seconds, figure.Iops * 1e-6);
        if (job.Access == device::Pattern::Random) {
            ASSERT_EQ(figure.Seeds.size(), 2u);
            // Each random pass has a seed of its own, so the second does not simply repeat the
            // offsets of the first. Sequential jobs draw nothing and report no seeds.
            EXPECT_NE(figure.Seeds[0], figure.Seeds[1]);
        } else {
            EXPECT_TRUE(figure.Seeds.empty());
        }
        const device::LatencyFigures &latency = figure.LatencyNs;
        EXPECT_GT(latency.Mean, 0);
        EXPECT_LE(latency.P50, latency.P99);
        EXPECT_LE(latency.P99, latency.P99_9);
        EXPECT_LE(latency.P99_9, latency.Max);
    }
    EXPECT_EQ(run.FileRemoval, Removal::Removed);
    EXPECT_TRUE(Left().empty());
    const device::Progress::Reading reading = progress_.Read();
    EXPECT_EQ(reading.Now, device::Stage::Done);
    EXPECT_EQ(reading.PreparedBytes, FileBytes);

    // Index 4 relies on the order of the job table; the label check below fails if that order
    // changes.
    const nlohmann::ordered_json json = device::FigureJson(run.Figures[4]);
    for (const char *key : {"label", "bytes_per_second", "iops", "block_bytes", "queue_depth",
                            "threads", "direct", "engine", "pattern", "operation", "bytes", "ios",
                            "seconds", "passes", "seeds", "latency_ns", "mark"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(json["label"], "RND4K Q32T1 Read");
    EXPECT_EQ(json["pattern"], "rand");
    EXPECT_EQ(json["operation"], "read");
    EXPECT_EQ(json["mark"], "measured");
    EXPECT_EQ(json["bytes_per_second"], run.Figures[4].BytesPerSecond);
    EXPECT_EQ(json["latency_ns"]["p99_9"], run.Figures[4].LatencyNs.P99_9);
    EXPECT_EQ(json["seeds"].size(), 2u);
}

// The ways a run goes without io_uring or without direct I/O.
struct Fallback {
    const char *Name;
    EngineChoice Choice;
    int RingError;     // io_uring's set-up fails with it (0: the host's own answer)
    bool RefuseDirect; // the file system refuses O_DIRECT
    // States what the case itself forces. A host without io_uring uses threads in the other cases
    // too, which the test adds when it works out what to expect.
    bool Threads;      // the threads engine is the run's
};

std::ostream &operator<<(std::ostream &out, const Fallback &fallback) {
    return out << fallback.Name;
}

// The replacement lambda captures nothing, so the error reaches it through this variable.
int ringError = 0;

class Fallbacks : public DeviceRun, public testing::WithParamInterface<Fallback> {};

TEST_P(Fallbacks, EveryFigureSaysHowItWasMeasured) {
    const Fallback &fallback = GetParam();
    // Assigned in every case, zero included, so that no value from an earlier case remains.
    ringError = fallback.RingError;
    if (ringError)
        device::Host().SetUpRing = [](unsigned, io_uring *, io_uring_params *) {
            // Follows liburing's convention of returning the negated error number, unlike
            // SetDirect below, which returns -1 and sets errno.
            return -ringError;
        };
    if (fallback.RefuseDirect)
        device::Host().SetDirect = [](int) {
            errno = EINVAL;
            return -1;
        };
    // One random read and one sequential write, so the fallback is exercised in both directions
    // and both patterns.
    device::Settings settings = Quick(Only({"RND4K Q32T1 Read", "SEQ1M Q1T1 Write"}));
    settings.Engine = fallback.Choice;
    const device::DeviceRun run = Run(settings);
    ASSERT_FALSE(run.Failure) << run.Failure->Note;

    const bool threads = fallback.Threads || !UringWorks();
    // Direct I/O is expected only if the case does not refuse it and the directory's file system
    // really takes it.
    const bool direct = !fallback.RefuseDirect && DirectWorksIn(directory_);
    for (const device::Figure &figure : run.Figures) {
        SCOPED_TRACE(figure.Label);
        const nlohmann::ordered_json json = device::FigureJson(figure);
        EXPECT_EQ(json["engine"], threads ? "threads" : "io_uring");
        // The threads engine reaches a queue depth by using that many threads, so a depth of 32
        // reports 32 threads there and 1 under io_uring.
        EXPECT_EQ(json["threads"], threads ? figure.QueueDepth : 1);
        EXPECT_EQ(json["direct"], direct);
        // The engine, thread and direct fields are checked above for jobs that were not selected
        // as well; only the mark and the speed depend on the selection.
        const bool asked = figure.Label == "RND4K Q32T1 Read" || figure.Label == "SEQ1M Q1T1 Write";
        EXPECT_EQ(figure.FigureMark, asked ? Mark::Measured : Mark::NotTested);
        if (asked) {
            EXPECT_GT(figure.BytesPerSecond, 0);
        }
    }
    EXPECT_TRUE(Left().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Fallbacks,
    testing::Values(Fallback{"ThreadsAsked", EngineChoice::Threads, 0, false, true},
                    Fallback{"KernelWithoutIoUring", EngineChoice::Best, ENOSYS, false, true},
                    Fallback{"IoUringForbidden", EngineChoice::Best, EPERM, false, true},
                    Fallback{"NoDirectIo", EngineChoice::Best, 0, true, false},
                    Fallback{"ThreadsAndNoDirectIo", EngineChoice::Threads, 0, true, true}),
    [](const testing::TestParamInfo<Fallback> &info) { return info.param.Name; });

TEST_F(DeviceRun, AStopBeforeTheFirstJobMarksEveryJobStopped) {
    // Set before the run begins, so no job gets as far as measuring.
    stop_ = true;
    const device::DeviceRun run = Run(Quick());
    EXPECT_FALSE(run.Failure);
    for (const device::Figure &figure : run.Figures) {
        EXPECT_EQ(figure.FigureMark, Mark::Stopped) << figure.Label;
        // A job without a measurement gives null in the JSON, which keeps it distinct from a
        // measured speed of zero.
        EXPECT_EQ(device::FigureJson(figure)["bytes_per_second"], nullptr);
    }
    EXPECT_TRUE(Left().empty());
}

TEST_F(DeviceRun, AStopMidRunKeepsTheJobsDoneAndMarksTheRest) {
    device::Settings settings =
        Quick(Only({"SEQ1M Q8T1 Read", "RND4K Q32T1 Read", "RND4K Q32T1 Write"}));
    // Longer passes than usual give the watcher, which polls every millisecond, ample time to see
    // the second job and stop it before it finishes.
    settings.PassDuration = 100ms;
    // Stops as soon as the second job measures.
    std::thread watcher([this] {
        for (;;) {
            const auto reading = progress_.Read();
            // Lets the thread end if the run finishes before the stop is triggered; otherwise the
            // join below would wait forever.
            if (reading.Now == device::Stage::Done)
                return;
            // At least 2 rather than exactly 2, because polling could miss the second job and
            // first see the third.
            if (reading.Now == device::Stage::Measuring && reading.JobNumber >= 2) {
                stop_ = true;
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    const device::DeviceRun run = Run(settings);
    watcher.join();
    EXPECT_FALSE(run.Failure);
    // In the order run: the jobs done, then the stopped ones.
    std::vector<Mark> marks;
    // Figures are stored in table order, but jobs run in RunOrder, so the marks are collected in
    // the latter to make "before" and "after" meaningful.
    for (const uint8_t index : device::RunOrder)
        if (settings.Run.test(index))
            marks.push_back(run.Figures[index].FigureMark);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks.front(), Mark::Measured);
    EXPECT_EQ(marks.back(), Mark::Stopped);
    // The middle job may be measured or stopped, depending on when the flag is noticed. What may
    // not happen is a measured job after a stopped one.
    for (std::size_t i = 1; i < marks.size(); ++i)
        EXPECT_FALSE(marks[i - 1] == Mark::Stopped && marks[i] == Mark::Measured);
    EXPECT_TRUE(Left().empty());
}

// A drive's room as statvfs tells it, and what the run makes of it.
struct Room {
    const char *Name;
    int64_t FreeBeyondNeed; // bytes free beyond the file and its margin
    bool LeftoverFile;      // an old korvena-device.tmp of the file's size lies there
    bool Refused;
};

std::ostream &operator<<(std::ostream &out, const Room &room) { return out << room.Name; }

// Carries the case's figure to the FreeBytes replacement, whose lambda captures nothing.
uint64_t freeBytes = 0;

class Rooms : public DeviceRun, public testing::WithParamInterface<Room> {};

TEST_P(Rooms, TooLittleIsRefusedBeforeAnythingIsWritten) {
    const Room &room = GetParam();
    if (room.LeftoverFile) {
        // The stream is local to this block, so it is flushed and closed before the run looks at
        // the file.
        std::ofstream old(TestFile(), std::ios::binary);
        const std::vector<char> bytes(FileBytes, 'x');
        old.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Signed, because the offset added next may be negative. An offset of -1 is one byte short and
    // must be refused, while 0 is exactly enough and must be accepted.
    const int64_t needed = int64_t(FileBytes + device::RoomMargin(FileBytes));
    freeBytes = uint64_t(needed + room.FreeBeyondNeed);
    device::Host().FreeBytes = [](const char *, uint64_t &bytes) {
        bytes = freeBytes;
        return 0;
    };
    const device::DeviceRun run = Run(Quick(Only({"RND4K Q1T1 Read"})));
    if (room.Refused) {
        ASSERT_TRUE(run.Failure);
        EXPECT_EQ(run.Failure->Code, DosErrorCode::DiskWriteError);
        EXPECT_NE(run.Failure->Note.find("Nothing was written"), std::string::npos)
            << run.Failure->Note;
        // Entry 6 is the one job selected above, RND4K Q1T1 Read.
        EXPECT_EQ(run.Figures[6].FigureMark, Mark::Failed);
        // The old file is as it was; no new one was begun.
        EXPECT_EQ(Left().size(), room.LeftoverFile ? 1u : 0u);
        if (room.LeftoverFile) {
            // The full size shows that the old file was not emptied before the refusal.
            EXPECT_EQ(fs::file_size(TestFile()), FileBytes);
        }
    } else {
        EXPECT_FALSE(run.Failure) << run.Failure->Note;
        EXPECT_EQ(run.Figures[6].FigureMark, Mark::Measured);
        EXPECT_TRUE(Left().empty());
    }
}

// The leftover cases sit on either side of the limit. With an offset of -FileBytes the drive
// reports only the margin as free, and the old file's FileBytes make up the rest exactly; one byte
// less is refused even with the old file counted.
INSTANTIATE_TEST_SUITE_P(
    Drives, Rooms,
    testing::Values(Room{"FarTooLittle", -int64_t(FileBytes), false, true},
                    Room{"OneByteShort", -1, false, true}, Room{"JustEnough", 0, false, false},
                    // An old file of a run killed outright gives its blocks back when emptied.
                    Room{"LeftoverFileMakesRoom", -int64_t(FileBytes), true, false},
                    Room{"LeftoverFileNotEnough", -int64_t(FileBytes) - 1, true, true}),
    [](const testing::TestParamInfo<Room> &info) { return info.param.Name; });

// A name korvena-device.tmp that is no regular file of its own: refused as the old tests refuse
// it, and left as it was.
struct Stranger {
    const char *Name;
    // Puts the odd entry at name; outside is a file beyond the drive's directory that the link
    // cases point to and that must survive.
    void (*Make)(const fs::path &name, const fs::path &outside);
};

std::ostream &operator<<(std::ostream &out, const Stranger &stranger) {
    return out << stranger.Name;
}

class Strangers : public DeviceRun, public testing::WithParamInterface<Stranger> {};

TEST_P(Strangers, AreRefusedAndLeftAlone) {
    const fs::path outside = drives_.Root() / "outside.dat";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a link to it is made.
    std::ofstream(outside) << "keep me";
    GetParam().Make(TestFile(), outside);
    const device::DeviceRun run = Run(Quick(Only({"SEQ1M Q1T1 Write"})));
    ASSERT_TRUE(run.Failure);
    EXPECT_EQ(run.Failure->Code, DosErrorCode::AccessDenied);
    EXPECT_EQ(run.Figures[3].FigureMark, Mark::Failed);
    std::ifstream kept(outside);
    // With either kind of link, writing through the test file's name would change this content, so
    // reading it back shows that nothing went through.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    // Uses symlink_status to look at the entry itself. A plain exists would follow the symbolic
    // link and answer for its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(TestFile())));
}

INSTANTIATE_TEST_SUITE_P(
    Names, Strangers,
    testing::Values(Stranger{"LinkOutOfTheDrive",
                             [](const fs::path &name, const fs::path &outside) {
                                 fs::create_symlink(outside, name);
                             }},
                    Stranger{"HardLinkedFile",
                             [](const fs::path &name, const fs::path &outside) {
                                 // Both names now share one inode, so this looks like a regular
                                 // file and differs only in its link count.
                                 fs::create_hard_link(outside, name);
                             }},
                    Stranger{"Fifo",
                             [](const fs::path &name, const fs::path &) {
                                 ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
                             }},
                    Stranger{"Directory", [](const fs::path &name,
                                             const fs::path &) { fs::create_directory(name); }}),
    [](const testing::TestParamInfo<Stranger> &info) { return info.param.Name; });

TEST_F(DeviceRun, ADriveHeldByAnotherTestIsError32) {
    ASSERT_EQ(HoldDrive('c'), 0);
    const device::DeviceRun run = Run(Quick());
    // Released before the first assertion, since a failing ASSERT returns from the test and would
    // leave the drive held for those that follow.
    ReleaseDrive('c');
    ASSERT_TRUE(run.Failure);
    EXPECT_EQ(run.Failure->Code, DosErrorCode::SharingViolation);
    for (const device::Figure &figure : run.Figures)
        EXPECT_EQ(figure.FigureMark, Mark::Failed) << figure.Label;
    EXPECT_TRUE(Left().empty());
}

TEST_F(DeviceRun, BadSettingsAreRefused) {
    device::Settings settings = Quick();
    // One byte below the smallest size allowed. The settings check and the run itself must each
    // refuse it.
    settings.FileBytes = device::MinFileBytes - 1;
    EXPECT_FALSE(device::SettingsProblem(settings).empty());
    const device::DeviceRun run = Run(settings);
    ASSERT_TRUE(run.Failure);
    EXPECT_EQ(run.Failure->Code, DosErrorCode::RangeCheck);
    EXPECT_TRUE(Left().empty());
}

class EndingSignals : public DeviceRun, public testing::WithParamInterface<int> {};

// The program ended by a signal in the middle of a job: the file goes with it.
TEST_P(EndingSignals, RemoveTheFileMidRun) {
    // The child writes one byte into this pipe once it is measuring, so the parent sends the
    // signal mid-job and not during preparation.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // Installed in the child only, after the fork, so the test process keeps its own signal
        // handling.
        CatchEndingSignals();
        device::Settings settings = Quick(Only({"RND4K Q32T1 Read"}));
        settings.PassDuration = 600s; // only the signal ends it
        std::thread watcher([this, &ready] {
            while (progress_.Read().Now != device::Stage::Measuring)
                std::this_thread::sleep_for(1ms);
            const char measuring = 'm';
            (void)!write(ready[1], &measuring, 1);
        });
        // Detached because the child ends by the signal or by _exit and never joins it; destroying
        // a joinable thread object would terminate the program.
        watcher.detach();
        Run(settings);
        // Leaves without running destructors, so the child does not clean up the fixture it shares
        // by copy with the parent. Getting here counts as a failure, because the parent expects
        // death by signal.
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 instead of blocking forever.
    close(ready[1]);
    char measuring = 0;
    ASSERT_EQ(read(ready[0], &measuring, 1), 1); // the child measures now
    close(ready[0]);
    // Shows that the file was there during the job, so that its absence at the end means it was
    // removed.
    EXPECT_TRUE(fs::exists(TestFile()));
    kill(child, GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die of the signal itself; cleaning up and then exiting with a status code
    // would not pass.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_TRUE(Left().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int> &info) {
                             // Gives INT, TERM and HUP, which are valid as test name suffixes.
                             return std::string(sigabbrev_np(info.param));
                         });

// Buffered reads drop each request's pages once it completes: a pass whose offsets repeat (a
// sequential pass that wraps, random blocks drawn again) reads the drive every time, never the
// page cache. Read back with mincore: without the drop the blocks read stay resident.
std::size_t ResidentPages(int handle, uint64_t bytes) {
    // Mapping the file brings in no pages by itself, and the map is never read, so the count is
    // not disturbed by taking it.
    void *map = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, handle, 0);
    // SIZE_MAX stands for a failed measurement, which cannot then pass as a low count of cached
    // pages.
    if (map == MAP_FAILED)
        return SIZE_MAX;
    const long page = sysconf(_SC_PAGESIZE);
    // One byte per page, with a partial last page rounded up: 16 MiB in 4 KiB pages needs 4096
    // entries.
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    std::size_t count = SIZE_MAX;
    if (mincore(map, bytes, resident.data()) == 0) {
        count = 0;
        // Only the lowest bit of each byte tells whether the page is resident; the others are
        // reserved.
        for (const unsigned char in : resident)
            count += in & 1;
    }
    munmap(map, bytes);
    return count;
}

TEST(BufferedReads, LeaveNoneOfTheirPagesCached) {
    const char *base = std::getenv("TMPDIR");
    char pattern[] = "korvena-buffered.XXXXXX";
    const fs::path directory = fs::path(base && *base ? base : "/var/tmp") / pattern;
    std::string name = directory.string();
    // Replaces the X's in name, in place. From here on name is the real directory, while directory
    // still holds the pattern.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    struct statfs where {};
    ASSERT_EQ(statfs(name.c_str(), &where), 0);
    if (where.f_type == TMPFS_MAGIC) {
        fs::remove_all(name);
        GTEST_SKIP() << "a tmpfs keeps its pages whatever is asked";
    }
    const fs::path file = fs::path(name) / "blocks";
    {
        // The inner scope closes the stream, so all the data has been handed to the kernel before
        // the file is opened for reading.
        std::ofstream out(file, std::ios::binary);
        const std::vector<char> block(1 << 20, 'k');
        for (uint64_t written = 0; written < FileBytes; written += block.size())
            out.write(block.data(), std::streamsize(block.size()));
    }
    const int handle = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    const device::Job &job = device::Jobs[6]; // RND4K Q1T1 Read: no read-ahead to blur it
    // Guards the fixed index above against a change in the job table's order.
    ASSERT_EQ(job.Label, "RND4K Q1T1 Read");
    for (const device::EngineOps *engine : device::Engines) {
        SCOPED_TRACE(std::string(engine->Name));
        int error = 0;
        const std::unique_ptr<device::JobRunner> runner = engine->Start(handle, job, error);
        if (!runner)
            continue; // an engine this host lacks
        std::size_t resident[2] = {};
        // The pass without the drop is the control: it shows that reads do leave pages behind on
        // this file system, without which a low count in the second pass would prove nothing.
        for (const bool drop : {false, true}) {
            // Dirty pages are not discarded by POSIX_FADV_DONTNEED, so the freshly written file is
            // synced first. The eviction then gives each pass a cold start, free of what the
            // previous one cached.
            fdatasync(handle);
            posix_fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
            // Turns off the kernel's read-ahead on this handle, so pages nobody requested do not
            // add to the count.
            posix_fadvise(handle, 0, 0, POSIX_FADV_RANDOM);
            device::PassRequest request;
            request.FileBytes = FileBytes;
            // The same seed for both passes means the same blocks are read, leaving the drop as
            // the only difference.
            request.Seed = 7;
            request.RequestLimit = 512;
            request.DropEachRead = drop;
            device::PassOutcome outcome;
            runner->RunPass(request, outcome);
            ASSERT_EQ(outcome.Error, 0);
            ASSERT_EQ(outcome.Ios, 512u);
            // The bool serves as the index: 0 holds the count without the drop, 1 the count with
            // it.
            resident[drop] = ResidentPages(handle, FileBytes);
        }
        // 512 random draws from 4096 blocks hit roughly 480 different ones, so 100 leaves wide
        // room for pages the kernel reclaims meanwhile.
        EXPECT_GT(resident[false], 100u) << "the blocks read without the drop stay cached";
        EXPECT_LE(resident[true], 2u) << "each read's pages dropped once it completed";
    }
    close(handle);
    fs::remove_all(name);
}

} // namespace
