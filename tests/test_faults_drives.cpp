// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Big and odd drives: a test file far larger than its file system (a real tmpfs of a few hundred
// KB, or one mounted read-only), a program ended by a signal while a test writes, drive
// directories that are symlinks, drive directories that vanish between two tests, and something
// other than a plain file where a test writes (refused without being opened).
#include "test_faults_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>

#include "platform/runtime/core/heap.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/printable.h"
#include "platform/runtime/files/partial_file.h"
#include "shell/setup_door.h"

namespace {

using namespace faults_test;

// A tmpfs of its own, mounted for one test when the suite runs as root.
class SmallFileSystem : public FaultFixture {
protected:
    void TearDown() override {
        if (!mountPoint.empty())
            umount2(mountPoint.c_str(), MNT_DETACH);
        FaultFixture::TearDown();
    }

    // Mounts a tmpfs of sizeKb (read-only when asked) and maps letter to it; false when this
    // process may not mount.
    bool MountSmall(char letter, int sizeKb, bool readOnly) {
        mountPoint = (root / "small").string();
        fs::create_directories(mountPoint);
        const std::string options = "size=" + std::to_string(sizeKb) + "k,mode=0755";
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0,
                  options.c_str()) != 0) {
            reason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            mountPoint.clear();
            return false;
        }
        drives.Map(letter, mountPoint);
        return true;
    }

    std::string mountPoint;
    std::string reason;
};

struct FullCase {
    const char *Name;
    const char *Test;
    const char *Device;
    char Letter;
    int SizeKb;
    bool ReadOnly;
    uint16_t HddBlocks; // 0: from the setup door's largest size
    uint16_t Code;
    const char *Plain;
};

class TooSmall : public SmallFileSystem, public ::testing::WithParamInterface<FullCase> {};

TEST_P(TooSmall, EndsInTheReportWithTheProgramRunning) {
    const FullCase &c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a tmpfs of a few hundred KB";
    if (!MountSmall(c.Letter, c.SizeKb, c.ReadOnly))
        GTEST_SKIP() << reason;
    if (c.HddBlocks) {
        App.HddBlocks = c.HddBlocks;
    } else {
        // Eight '+' reach the largest size the door offers, 1 744 830 464 bytes.
        headless::PushKeys("+++++++++ cdk");
        SetupDoor();
        ASSERT_EQ(App.HddBlocks, 26624);
        ASSERT_EQ(App.HddLetter, 'c');
    }
    const Listing before = Snapshot(root);
    const uint32_t heapBefore = HeapUsed();

    const RunRecord record = Run(c.Test, c.Device);

    EXPECT_TRUE(record.Returned);
    EXPECT_TRUE(record.ResultsDoor);
    ExpectPanel(record, c.Code, c.Plain);
    ExpectSlots(NoSlot);
    EXPECT_EQ(HeapUsed(), heapBefore);
    ExpectOnlyTestFilesChanged(before, Snapshot(root));

    // The program goes on: the same test on a healthy drive measures as usual.
    drives.Map(c.Letter, root / "healthy");
    App.HddBlocks = 2;
    const RunRecord again = Run(c.Test, c.Device);
    EXPECT_FALSE(again.PanelSeen) << again.Stdout;
    EXPECT_TRUE(again.ResultsDoor);
}

INSTANTIATE_TEST_SUITE_P(
    Tmpfs, TooSmall,
    ::testing::Values(
        // 65 535 blocks of 65 535 bytes, 4.29 GB, on 300 KB.
        FullCase{"HddSeqLargestFile", "seq", "HDD", 'c', 300, false, 65535, 101, "Disk full"},
        FullCase{"HddRanLargestFile", "ran", "HDD", 'c', 300, false, 65535, 101, "Disk full"},
        FullCase{"HddFullSetupDoorLargest", "full", "HDD", 'c', 300, false, 0, 101, "Disk full"},
        // 131 073 bytes of test file do not fit 100 KB.
        FullCase{"FloppySeqFull", "seq", "FDD", 'a', 100, false, 3, 101, "Disk full"},
        FullCase{"FloppyRanFull", "ran", "FDD", 'a', 100, false, 3, 101, "Disk full"},
        FullCase{"FloppySeqWriteProtected", "seq", "FDD", 'a', 300, true, 3, 150,
                 "Disk is write-protected"},
        FullCase{"HddRanWriteProtected", "ran", "HDD", 'c', 300, true, 3, 150,
                 "Disk is write-protected"}),
    [](const ::testing::TestParamInfo<FullCase> &info) { return info.param.Name; });

// After "Disk full" the test removes the file it could not finish and the disk has its room back;
// a file whose write was finished stays, and so do the files that were there before.
struct PartialCase {
    const char *Name;
    const char *Device;
    char Letter;
    int SizeKb;
    const char *Removed; // the file the disk could not hold
    const char *Kept;    // a test file written to its end, or null
};

class DiskFull : public SmallFileSystem, public ::testing::WithParamInterface<PartialCase> {};

TEST_P(DiskFull, RemovesThePartialFileAndLeavesTheRest) {
    const PartialCase &c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a tmpfs of a few hundred KB";
    if (!MountSmall(c.Letter, c.SizeKb, false))
        GTEST_SKIP() << reason;
    const fs::path drive(mountPoint);
    std::ofstream(drive / "OTHER.DAT") << std::string(20000, 'o');
    App.HddBlocks = 65535;
    const RunRecord record = Run("seq", c.Device);
    ExpectPanel(record, 101, "Disk full",
                std::string("The partial file ") + c.Letter + ":\\" + c.Removed + " was removed.");
    EXPECT_FALSE(fs::exists(drive / c.Removed));
    EXPECT_EQ(fs::file_size(drive / "OTHER.DAT"), 20000u);
    auto pages = [](uintmax_t bytes) { return (bytes + 4095) / 4096 * 4096; };
    uintmax_t kept = pages(20000);
    if (c.Kept) {
        EXPECT_EQ(fs::file_size(drive / c.Kept), 131073u);
        kept += pages(131073);
    }
    // The room is back: all of it but the files that stay, within a page.
    EXPECT_GE(fs::space(drive).available + kept + 4096, uintmax_t(c.SizeKb) * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Tmpfs, DiskFull,
    ::testing::Values(
        PartialCase{"HardDisk", "HDD", 'c', 300, "testfile.tmp", nullptr},
        // 20 000 bytes beside 131 073 of test file fit, the 16 384 of tesst.tmp after them do not.
        PartialCase{"FloppySecondFile", "FDD", 'a', 160, "tesst.tmp", "testfile.tmp"}),
    [](const ::testing::TestParamInfo<PartialCase> &info) { return info.param.Name; });

// --- Drive directories that are symlinks ---

struct LinkCase {
    const char *Name;
    const char *Device;
    char Letter;
};

class LinkedDrive : public FaultFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedDrive, MeasuresThroughTheLink) {
    const LinkCase &c = GetParam();
    const fs::path target = root / std::string(1, c.Letter);
    const fs::path link = root / (std::string("link_") + c.Letter);
    fs::create_directory_symlink(target, link);
    SetDrive(c.Letter, link.string());
    const RunRecord record = Run("full", c.Device);
    EXPECT_FALSE(record.PanelSeen) << record.Stdout;
    EXPECT_TRUE(record.ResultsDoor);
    ExpectSlots(AllSlots);
    EXPECT_TRUE(fs::is_symlink(link));
    if (c.Letter != 'd') {
        EXPECT_TRUE(fs::is_regular_file(target / "testfile.tmp"));
    }
}

INSTANTIATE_TEST_SUITE_P(Symlinks, LinkedDrive,
                         ::testing::Values(LinkCase{"Floppy", "FDD", 'a'},
                                           LinkCase{"HardDisk", "HDD", 'c'},
                                           LinkCase{"CdRom", "CD", 'd'}),
                         [](const ::testing::TestParamInfo<LinkCase> &info) {
                             return info.param.Name;
                         });

// --- A program ended by a signal ---

struct SignalCase {
    const char *Name;
    const char *Test;
    int Signal;
    bool DuringWrite;        // else after the test has finished
    const char *Drive = "c"; // C:'s directory under the root
};

class EndingSignal : public FaultFixture, public ::testing::WithParamInterface<SignalCase> {};

// In a child process: a hard-disk test writes 65 535 blocks, and the signal comes once the first
// of them reached the file (or once the test is done). The program must end by the signal as
// before, and leave no partial file behind.
TEST_P(EndingSignal, RemovesOnlyAPartialTestFile) {
    const SignalCase &c = GetParam();
    const fs::path testFile = drives.Map('c', root / c.Drive) / "testfile.tmp";
    const fs::path errors = root / "stderr.txt";
    App.HddBlocks = c.DuringWrite ? 65535 : 3;
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StartEndingChild(errors, c.Signal);
        if (c.DuringWrite) {
            std::thread([&] {
                std::error_code error;
                while (fs::file_size(testFile, error) == 0 || error)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                kill(getpid(), c.Signal);
            }).detach();
        }
        headless::TypeWhenAsked(" "); // for the results door
        try {
            RunTest(c.Test, "HDD");
        } catch (...) {
            _exit(2);
        }
        kill(getpid(), c.Signal);
        _exit(3); // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << "status " << status;
    std::ifstream log(errors);
    const std::string said(std::istreambuf_iterator<char>(log), {});
    if (c.DuringWrite) {
        EXPECT_FALSE(fs::exists(testFile));
        // One line, whatever the name holds.
        EXPECT_EQ(said, "korvena: ended while a test was writing; removed its partial file " +
                            Printable(testFile.string()) + "\n");
    } else {
        EXPECT_TRUE(fs::exists(testFile)) << "a finished test's file stays";
        EXPECT_EQ(said, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignal,
    ::testing::Values(SignalCase{"InterruptDuringSequentialWrite", "seq", SIGINT, true},
                      SignalCase{"TerminateDuringRandomWrite", "ran", SIGTERM, true},
                      SignalCase{"HangUpDuringSequentialWrite", "seq", SIGHUP, true},
                      SignalCase{"TerminateAfterTheTest", "seq", SIGTERM, false},
                      SignalCase{"TerminateWithANewlineInTheDrivesName", "seq", SIGTERM, true,
                                 "c\nd"}),
    [](const ::testing::TestParamInfo<SignalCase> &info) { return info.param.Name; });

// The gap between making the test file and watching it: a signal there waits until the file
// is watched (then removes it) or is known not to have been made.
struct CreateSignalCase {
    const char *Name;
    int Signal;
    bool BeforeRewrite; // else just after it
    enum { Nothing, FinishedFile, Directory } There;
};

class SignalWhileCreating : public FaultFixture,
                            public ::testing::WithParamInterface<CreateSignalCase> {};

TEST_P(SignalWhileCreating, WaitsUntilTheFileIsWatched) {
    const CreateSignalCase &c = GetParam();
    const fs::path testFile = root / "c" / "testfile.tmp";
    const fs::path errors = root / "stderr.txt", reached = root / "reached";
    if (c.There == CreateSignalCase::FinishedFile)
        std::ofstream(testFile) << "a finished test's file";
    if (c.There == CreateSignalCase::Directory)
        fs::create_directory(testFile);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StartEndingChild(errors, c.Signal);
        File file;
        Assign(file, "c:\\testfile.tmp");
        ExpectPartialFile();
        if (c.BeforeRewrite)
            kill(getpid(), c.Signal);
        bool made = true;
        try {
            Rewrite(file, 1);
        } catch (const RunTimeError &) {
            made = false;
        }
        if (!c.BeforeRewrite)
            kill(getpid(), c.Signal);
        std::ofstream(reached) << "the signal waited";
        if (made)
            WatchPartialFile(file);
        else
            ForgetPartialFile();
        _exit(3); // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << "status " << status;
    EXPECT_TRUE(fs::exists(reached)) << "the signal ended the program before the watch";
    std::ifstream log(errors);
    const std::string said(std::istreambuf_iterator<char>(log), {});
    if (c.There == CreateSignalCase::Directory) {
        EXPECT_TRUE(fs::is_directory(testFile)) << "a refused name is left as it was";
        EXPECT_EQ(said, "");
    } else {
        EXPECT_FALSE(fs::exists(testFile)) << "the empty file made for the test is left";
        EXPECT_EQ(said, "korvena: ended while a test was writing; removed its partial file " +
                            Printable(testFile.string()) + "\n");
    }
}

using Create = CreateSignalCase;
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalWhileCreating,
    ::testing::Values(Create{"InterruptJustAfterTheCreate", SIGINT, false, Create::Nothing},
                      Create{"TerminateJustAfterTheCreate", SIGTERM, false, Create::Nothing},
                      Create{"HangUpJustBeforeTheCreate", SIGHUP, true, Create::Nothing},
                      Create{"TerminateJustAfterEmptyingAFinishedFile", SIGTERM, false,
                             Create::FinishedFile},
                      Create{"TerminateWhenTheNameIsRefused", SIGTERM, false, Create::Directory},
                      Create{"InterruptBeforeARefusedName", SIGINT, true, Create::Directory}),
    [](const ::testing::TestParamInfo<CreateSignalCase> &info) { return info.param.Name; });

// --- A drive directory that goes away between two tests ---

struct VanishCase {
    const char *Name;
    const char *Device;
    char Letter;
    bool ReplaceWithFile; // a plain file where the directory was
};

class VanishingDrive : public FaultFixture, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(VanishingDrive, SecondTestFindsTheDriveNotReady) {
    const VanishCase &c = GetParam();
    const RunRecord first = Run("seq", c.Device);
    ASSERT_FALSE(first.PanelSeen) << first.Stdout;

    SetSentinels();
    const fs::path directory = root / std::string(1, c.Letter);
    fs::remove_all(directory);
    if (c.ReplaceWithFile)
        std::ofstream(directory) << "not a directory";
    const uint32_t heapBefore = HeapUsed();

    const RunRecord second = Run("full", c.Device);
    EXPECT_TRUE(second.Returned);
    EXPECT_TRUE(second.ResultsDoor);
    EXPECT_EQ(HeapUsed(), heapBefore);
    ExpectSlots(NoSlot);
    if (std::string_view(c.Device) == "CD") {
        // The CD search finds nothing at all: it says so in the door, without a report.
        EXPECT_FALSE(second.PanelSeen);
        EXPECT_EQ(second.Stdout, "");
    } else {
        ExpectPanel(second, 152,
                    std::string("Drive ") + char(c.Letter - 'a' + 'A') + ": is not ready");
    }
    EXPECT_FALSE(fs::is_directory(directory)) << "nothing was created in its place";
}

INSTANTIATE_TEST_SUITE_P(Gone, VanishingDrive,
                         ::testing::Values(VanishCase{"Floppy", "FDD", 'a', false},
                                           VanishCase{"HardDisk", "HDD", 'c', false},
                                           VanishCase{"HardDiskNowAFile", "HDD", 'c', true},
                                           VanishCase{"CdRom", "CD", 'd', false}),
                         [](const ::testing::TestParamInfo<VanishCase> &info) {
                             return info.param.Name;
                         });

// --- Something else where the test file goes ---

// What lies where a test writes its file; the links lead to outside/, beside the drives.
enum class Entry { Directory, Fifo, CharDevice, Socket, LinkOut, DanglingLinkOut, HardLinkOut };

struct OddCase {
    const char *Name;
    const char *Test;
    const char *Device;
    char Letter;
    const char *FileName;
    Entry Kind;
    uint8_t Written; // slots measured before the refused file
};

class OddTestFile : public FaultFixture, public ::testing::WithParamInterface<OddCase> {
protected:
    static std::string Contents(const fs::path &path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_P(OddTestFile, IsRefusedAndLeftAsItWas) {
    const OddCase &c = GetParam();
    const fs::path place = root / std::string(1, c.Letter) / c.FileName;
    const fs::path outside = root / "outside";
    fs::create_directory(outside);
    const fs::path victim = outside / "victim";
    std::ofstream(victim) << "PRECIOUS";
    switch (c.Kind) {
    case Entry::Directory:
        fs::create_directory(place);
        break;
    case Entry::Fifo: // with no writer: a blocking open for reading would hang the test
        ASSERT_EQ(mkfifo(place.c_str(), 0644), 0);
        break;
    case Entry::CharDevice: // /dev/null's numbers: opened, it would take the test's writes
        if (mknod(place.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
        break;
    case Entry::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (place.string().size() >= sizeof address.sun_path)
            GTEST_SKIP() << "the temporary directory's path is too long for a socket";
        std::strcpy(address.sun_path, place.c_str());
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        close(listener); // the socket's name stays
        break;
    }
    case Entry::LinkOut:
        fs::create_symlink(victim, place);
        break;
    case Entry::DanglingLinkOut:
        fs::create_symlink(outside / "created", place);
        break;
    case Entry::HardLinkOut:
        fs::create_hard_link(victim, place);
        break;
    }
    const fs::file_status before = fs::symlink_status(place);
    const DirectoryEvents drive(place.parent_path()), away(outside);
    ASSERT_TRUE(drive.Watching() && away.Watching());
    const RunRecord record = Run(c.Test, c.Device);
    // Looked at, never opened: nothing behind the name had a chance to act.
    for (const auto &[name, mask] : drive.Take())
        EXPECT_FALSE(name == c.FileName && (mask & IN_OPEN)) << name << " was opened";
    EXPECT_TRUE(away.Take().empty()) << "something outside the drive was touched";
    EXPECT_TRUE(record.Returned);
    EXPECT_TRUE(record.ResultsDoor);
    ExpectPanel(record, 5, "Access denied");
    ExpectSlots(c.Written);
    EXPECT_EQ(fs::symlink_status(place).type(), before.type());
    EXPECT_EQ(Contents(victim), "PRECIOUS");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1)
        << "nothing was created outside the drive";
}

constexpr uint8_t FloppyWrite = Slot(3); // the floppy's write figure comes before tesst.tmp

INSTANTIATE_TEST_SUITE_P(
    Entries, OddTestFile,
    ::testing::Values(
        OddCase{"FloppyDirectory", "seq", "FDD", 'a', "testfile.tmp", Entry::Directory, NoSlot},
        OddCase{"FloppyFifo", "ran", "FDD", 'a', "testfile.tmp", Entry::Fifo, NoSlot},
        OddCase{"HddDirectory", "full", "HDD", 'c', "testfile.tmp", Entry::Directory, NoSlot},
        OddCase{"HddFifo", "seq", "HDD", 'c', "testfile.tmp", Entry::Fifo, NoSlot},
        OddCase{"HddCharDevice", "seq", "HDD", 'c', "testfile.tmp", Entry::CharDevice, NoSlot},
        OddCase{"HddSocket", "full", "HDD", 'c', "testfile.tmp", Entry::Socket, NoSlot},
        OddCase{"FloppyCharDevice", "ran", "FDD", 'a', "testfile.tmp", Entry::CharDevice, NoSlot},
        OddCase{"FloppySocket", "seq", "FDD", 'a', "testfile.tmp", Entry::Socket, NoSlot},
        OddCase{"FloppySecondFileFifo", "seq", "FDD", 'a', "tesst.tmp", Entry::Fifo, FloppyWrite},
        OddCase{"HddLinkOut", "seq", "HDD", 'c', "testfile.tmp", Entry::LinkOut, NoSlot},
        OddCase{"HddDanglingLinkOut", "ran", "HDD", 'c', "testfile.tmp", Entry::DanglingLinkOut,
                NoSlot},
        OddCase{"HddHardLinkOut", "full", "HDD", 'c', "testfile.tmp", Entry::HardLinkOut, NoSlot},
        OddCase{"FloppyLinkOut", "ran", "FDD", 'a', "testfile.tmp", Entry::LinkOut, NoSlot},
        OddCase{"FloppySecondFileLinkOut", "seq", "FDD", 'a', "tesst.tmp", Entry::LinkOut,
                FloppyWrite},
        OddCase{"FloppySecondFileDangling", "seq", "FDD", 'a', "tesst.tmp", Entry::DanglingLinkOut,
                FloppyWrite},
        OddCase{"FloppySecondFileHardLink", "seq", "FDD", 'a', "tesst.tmp", Entry::HardLinkOut,
                FloppyWrite}),
    [](const ::testing::TestParamInfo<OddCase> &info) { return info.param.Name; });

} // namespace
