// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test holds its drive: a drive re-pointed while a test runs changes nothing of it, a second
// test on a held drive is refused with error 32 until the first ends or its process dies, and a
// partial file is removed only while its name still holds it.
#include "platform/runtime/drives/drive_hold.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/partial_file.h"
#include "test_faults_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace {

using namespace faults_test;

std::string Contents(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Points link at target in one step, as a user's `ln -sfn target link` would not quite.
void Repoint(const fs::path &link, const fs::path &target) {
    const fs::path fresh = link.string() + ".new";
    fs::remove(fresh);
    fs::create_directory_symlink(target, fresh);
    fs::rename(fresh, link);
}

// --- A drive re-pointed while its test runs ---

struct SwapCase {
    const char *Name;
    const char *Device;
    char Letter;
    const char *Kept; // the test file that must stand at the end in the drive's own directory
    uintmax_t KeptSize;
};

class DriveSwap : public FaultFixture, public ::testing::WithParamInterface<SwapCase> {};

// The drive is a link to its directory; the run's first poll (a clock reading or a key test: as
// the hard disk's write phase starts, inside the floppy's, during the CD's search) points the
// link at another directory. All figures still come from the drive's own directory, and nothing
// in the other one is so much as opened.
TEST_P(DriveSwap, EveryPhaseStaysInTheDirectoryTheTestOpened) {
    const SwapCase &c = GetParam();
    const fs::path own = root / std::string(1, c.Letter);
    const fs::path other = root / "other";
    const fs::path link = root / "link";
    fs::create_directory(other);
    std::ofstream(other / "testfile.tmp") << std::string(1 << 20, 'o');
    std::ofstream(other / "tesst.tmp") << "other";
    MakeSparseFile(other / "aaaa.img", CdFileSize); // what a CD search there would find first
    const Listing otherBefore = Snapshot(other);
    fs::create_directory_symlink(own, link);
    SetDrive(c.Letter, link.string());
    DirectoryEvents events(other);
    ASSERT_TRUE(events.Watching());

    bool repointed = false;
    const RunRecord record = Run("full", c.Device, [&] {
        if (!std::exchange(repointed, true))
            Repoint(link, other);
    });

    ASSERT_TRUE(repointed);
    EXPECT_EQ(fs::read_symlink(link), other);
    EXPECT_FALSE(record.PanelSeen) << record.Stdout;
    EXPECT_TRUE(record.ResultsDoor);
    ExpectSlots(AllSlots);
    if (c.Kept) {
        std::error_code error;
        EXPECT_EQ(fs::file_size(own / c.Kept, error), c.KeptSize) << error.message();
    }
    const auto touched = events.Take(); // before the looks below
    EXPECT_TRUE(touched.empty()) << "the other directory was used: " << touched.front().first;
    EXPECT_EQ(Snapshot(other), otherBefore);
    EXPECT_EQ(Contents(other / "testfile.tmp"), std::string(1 << 20, 'o'));
}

INSTANTIATE_TEST_SUITE_P(Links, DriveSwap,
                         ::testing::Values(
                             // The random test's file: three blocks of 16 384 bytes.
                             SwapCase{"HardDisk", "HDD", 'c', "testfile.tmp", 3 * 16384},
                             // 128 blocks of 1 KB from byte 1.
                             SwapCase{"Floppy", "FDD", 'a', "testfile.tmp", 131073},
                             SwapCase{"CdRom", "CD", 'd', nullptr, 0}),
                         [](const ::testing::TestParamInfo<SwapCase> &info) {
                             return info.param.Name;
                         });

// --- One test at a time on a drive ---

struct LockCase {
    const char *Name;
    const char *Device;
    char Letter;
};

class DriveLock : public FaultFixture, public ::testing::WithParamInterface<LockCase> {
protected:
    fs::path Directory() const { return root / std::string(1, GetParam().Letter); }
    std::string InUse() const {
        return std::string("Drive ") + char(GetParam().Letter - 'a' + 'A') +
               ": is in use by another Korvena test";
    }
    // Whether another process could take the drive now, as a second Korvena's hold would.
    bool Free() const {
        const int handle = open(Directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool free = flock(handle, LOCK_EX | LOCK_NB) == 0;
        close(handle);
        return free;
    }
};

// Another holder's lock (taken as a second Korvena takes it) refuses the test before it touches
// the drive; once that holder is gone, the same test runs, and its end leaves the drive free.
TEST_P(DriveLock, SecondTestIsRefusedUntilTheFirstEnds) {
    const LockCase &c = GetParam();
    const int other = open(Directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    const Listing before = Snapshot(root);

    const RunRecord refused = Run("full", c.Device);
    EXPECT_TRUE(refused.ResultsDoor);
    ExpectPanel(refused, DosErrorCode::SharingViolation, InUse());
    ExpectSlots(NoSlot);
    EXPECT_EQ(Snapshot(root), before) << "the refused test wrote nothing";

    close(other);
    const RunRecord measured = Run("full", c.Device);
    EXPECT_FALSE(measured.PanelSeen) << measured.Stdout;
    ExpectSlots(AllSlots);
    EXPECT_TRUE(Free()) << "the test's end released the drive";

    // A test that fails releases it as well.
    PlanFileFault(FileOperation::Read, 1, EIO);
    EXPECT_TRUE(Run("seq", c.Device).PanelSeen);
    EXPECT_TRUE(Free());
}

// A process that holds the drive and dies without a word releases it: the kernel drops the lock.
TEST_P(DriveLock, HolderThatDiesReleasesTheDrive) {
    const LockCase &c = GetParam();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uint16_t code = HoldDrive(c.Letter);
        const char said = code == 0 ? 'h' : 'x';
        if (write(ready[1], &said, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char said = 0;
    ASSERT_EQ(read(ready[0], &said, 1), 1);
    close(ready[0]);
    ASSERT_EQ(said, 'h') << "the child could not hold the drive";

    ExpectPanel(Run("seq", c.Device), DosErrorCode::SharingViolation, InUse());
    EXPECT_EQ(HoldDrive(c.Letter), DosErrorCode::SharingViolation);

    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    SetSentinels();
    const RunRecord measured = Run("seq", c.Device);
    EXPECT_FALSE(measured.PanelSeen) << measured.Stdout;
    ExpectSlots(SeqSlots);
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveLock,
                         ::testing::Values(LockCase{"Floppy", "FDD", 'a'},
                                           LockCase{"HardDisk", "HDD", 'c'},
                                           LockCase{"CdRom", "CD", 'd'}),
                         [](const ::testing::TestParamInfo<LockCase> &info) {
                             return info.param.Name;
                         });

// --- The partial file, by what it is ---

enum class Meanwhile {
    StrangerMovedOntoTheName, // another file is renamed onto the test file's name
    DriveRepointed,           // the drive's link is pointed at another directory
};

struct PartialCase {
    const char *Name;
    Meanwhile What;
};

class PartialByIdentity : public FaultFixture, public ::testing::WithParamInterface<PartialCase> {};

// In a child process: a hard-disk test writes 65 535 blocks; once the first reached the file,
// something happens to its name or its drive, and SIGTERM ends the program.
TEST_P(PartialByIdentity, RemovesOnlyTheFileTheTestMade) {
    const PartialCase &c = GetParam();
    const fs::path own = root / "c", other = root / "other", link = root / "link";
    const fs::path testFile = own / "testfile.tmp";
    const fs::path stranger = root / "stranger";
    const fs::path errors = root / "stderr.txt";
    fs::create_directory(other);
    std::ofstream(other / "testfile.tmp") << "OTHER";
    std::ofstream(stranger) << "STRANGER";
    fs::create_directory_symlink(own, link);
    SetDrive('c', link.string());
    App.HddBlocks = 65535;
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StartEndingChild(errors, SIGTERM);
        std::thread([&] {
            std::error_code error;
            while (fs::file_size(testFile, error) == 0 || error)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (c.What == Meanwhile::StrangerMovedOntoTheName)
                fs::rename(stranger, testFile);
            else
                Repoint(link, other);
            kill(getpid(), SIGTERM);
        }).detach();
        try {
            RunTest("seq", "HDD");
        } catch (...) {
            _exit(2);
        }
        _exit(3); // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    const std::string said = Contents(errors);
    const std::string shown = (link / "testfile.tmp").string();
    EXPECT_EQ(Contents(other / "testfile.tmp"), "OTHER");
    if (c.What == Meanwhile::StrangerMovedOntoTheName) {
        EXPECT_EQ(Contents(testFile), "STRANGER");
        EXPECT_EQ(said, "korvena: ended while a test was writing; removed nothing: " + shown +
                            " is no longer its partial file\n");
    } else {
        EXPECT_FALSE(fs::exists(testFile));
        EXPECT_EQ(said, "korvena: ended while a test was writing; removed its partial file " +
                            shown + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PartialByIdentity,
    ::testing::Values(PartialCase{"StrangerMovedOntoTheName", Meanwhile::StrangerMovedOntoTheName},
                      PartialCase{"DriveRepointed", Meanwhile::DriveRepointed}),
    [](const ::testing::TestParamInfo<PartialCase> &info) { return info.param.Name; });

} // namespace
