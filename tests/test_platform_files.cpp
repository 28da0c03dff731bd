// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Files with record sizes: positions and counts, the DOS error of each real failure, the fault
// plan, opens that stay inside their drive whatever links it holds, and the page cache left
// empty after Close and Reset.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "drive_test_support.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/drives/files_beneath.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/fault_plan.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/find_file.h"
#include "run_error_test_support.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory as drive C: under parent (on a real disk where the caller needs one).
class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override { MakeDrive(TemporaryDrives::Parent()); }
    // Drives, planned faults and the heap are state outside the fixture, so they are reset before
    // the new directory becomes C:. HonestIo calls this with a parent of its own, without going
    // through SetUp above.
    void MakeDrive(const fs::path &parent) {
        ResetDrives();
        ClearFileFaults();
        ResetHeap();
        root = drives.Make("files", parent).string();
        SetDrive('c', root);
    }
    // A test may end with its file still open. ErrorOf catches the error of a failing Close, so
    // the unmounting and the resets below still run.
    void TearDown() override {
        if (file.Handle >= 0)
            ErrorOf([&] { Close(file); });
        // MNT_DETACH takes the mount out of the tree even while something still uses it. This
        // happens before the members, drives among them, are destroyed.
        for (const std::string &mountPoint : mounts)
            umount2(mountPoint.c_str(), MNT_DETACH);
        ClearFileFaults();
        ResetDrives();
    }
    // Byte i holds i modulo 256, so a test can tell from a value where it was read. An existing
    // file of that name is replaced.
    void WriteHostFile(const std::string &name, std::size_t bytes) {
        std::ofstream out(root + "/" + name, std::ios::binary);
        for (std::size_t i = 0; i < bytes; ++i)
            out.put(static_cast<char>(i));
    }
    // A tmpfs of the given size as a directory of the drive (root only).
    bool MountTmpfs(const std::string &name, const std::string &options) {
        const std::string mountPoint = root + "/" + name;
        fs::create_directory(mountPoint);
        // Mounting needs privileges that the test may lack even as root, for instance in a
        // container. The callers skip on false, and the plain directory stays behind.
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        // Recorded only after the mount succeeded, so TearDown unmounts nothing that was not
        // mounted.
        mounts.push_back(mountPoint);
        return true;
    }
    TemporaryDrives drives;
    std::string root;
    std::vector<std::string> mounts;
    // Shared by the tests so that TearDown can close it after a failed assertion; a Handle of 0 or
    // more means open.
    File file;
};

using RecordFiles = DriveFixture;

struct RecordCase {
    uint16_t RecordSize;
    std::size_t FileBytes;
    int32_t SeekTo;          // record
    int32_t ExpectedSize;    // FileSize in records
    uint16_t BlockCount;     // records asked of BlockRead after the first Read
    uint16_t ExpectedResult; // whole records it moves
};

// Traced for 4-byte records in 23 bytes, seek 2: FileSize is 23 / 4 = 5 whole records, the Read
// takes bytes 8 to 11, and the 11 bytes left give BlockRead 2 records with 3 bytes over. With 7
// bytes and records of 2, a seek to 3 leaves one byte, which is a count of 0 and no error.
TEST_F(RecordFiles, SeekFileSizeReadAndBlockReadCountRecords) {
    const RecordCase cases[] = {
        {1, 20, 3, 20, 100, 16}, {2, 20, 3, 10, 100, 6}, {4, 20, 1, 5, 100, 3},
        {4, 23, 2, 5, 100, 2},   {4, 23, 0, 5, 2, 2},    {2, 7, 3, 3, 5, 0},
    };
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "record size " << c.RecordSize << ", " << c.FileBytes
                                        << " bytes, seek " << c.SeekTo);
        WriteHostFile("records.dat", c.FileBytes);
        Assign(file, "c:\\records.dat");
        Reset(file, c.RecordSize);
        EXPECT_EQ(FileSize(file), c.ExpectedSize);
        Seek(file, c.SeekTo);
        uint8_t record[4] = {};
        // At the end of the file the single read is left out: ReadRecords raises an error there,
        // while BlockRead reports a smaller count.
        if (c.SeekTo < c.ExpectedSize) {
            ReadRecords(file, record, 1);
            EXPECT_EQ(record[0], c.SeekTo * c.RecordSize); // byte i holds i
        }
        std::vector<uint8_t> block(std::size_t(c.BlockCount) * c.RecordSize);
        // No case expects 999, so a BlockRead that leaves the count alone is noticed.
        uint16_t result = 999;
        BlockRead(file, block.data(), c.BlockCount, result);
        EXPECT_EQ(result, c.ExpectedResult);
        Close(file);
    }
}

TEST_F(RecordFiles, FloppyLayoutReadsEveryPairThenFailsPastTheEnd) {
    // Written from byte 1 in 1 KB blocks, read back as pairs of 4-byte records.
    std::vector<uint8_t> buffer(1024, 0x5A);
    uint16_t result = 0;
    Assign(file, "c:\\testfile.tmp");
    Rewrite(file, 1);
    // The seek leaves a gap of one byte in the empty file. With 128 blocks of 1024 bytes behind it
    // the file has 131072 + 1 = 131073 bytes.
    Seek(file, 1);
    for (int i = 0; i < 128; ++i) {
        BlockWrite(file, buffer.data(), 1024, result);
        ASSERT_EQ(result, 1024);
    }
    Close(file);
    EXPECT_EQ(fs::file_size(root + "/testfile.tmp"), 131073u);

    // The same File is opened again without a new Assign, now with another record size. 131073 / 4
    // is 32768 records with one byte over, and that byte does not count.
    Reset(file, 4);
    EXPECT_EQ(FileSize(file), 32768);
    int32_t a = 0, b = 0;
    // 16384 pairs use up all 32768 records. The single byte left is less than a record, so the
    // next Read fails instead of returning part of a value.
    for (int pass = 0; pass < 16384; ++pass)
        Read(file, a, b);
    EXPECT_EQ(ErrorOf([&] { Read(file, a); }), DosErrorCode::DiskReadError);
    Close(file);

    Reset(file, 4);
    // Two records are left from here, enough for a and b. The Read of four values must fail at c
    // and not pass with a part of them.
    Seek(file, 32766);
    int32_t c = 0, d = 0;
    EXPECT_EQ(ErrorOf([&] { Read(file, a, b, c, d); }), DosErrorCode::DiskReadError);
    Close(file);
}

TEST_F(RecordFiles, BlockWriteCountsRecordsAndRewriteEmpties) {
    // Longer than what is written later, so old bytes that survived Rewrite would show in the
    // sizes. The program's upper-case name must find this file and not create a second one.
    WriteHostFile("old.dat", 5000);
    const uint32_t values[3] = {1, 2, 3};
    uint16_t result = 0;
    Assign(file, "c:\\OLD.DAT");
    Rewrite(file, 4);
    EXPECT_EQ(FileSize(file), 0);
    // The count is in records while the host sees bytes: 3 records of 4 bytes make the 12 checked
    // below.
    BlockWrite(file, values, 3, result);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(FileSize(file), 3);
    Close(file);
    EXPECT_EQ(fs::file_size(root + "/old.dat"), 12u);
    EXPECT_EQ(fs::status(root + "/old.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(RecordFiles, ErrorCarriesTheCallersPlace) {
    Assign(file, "c:\\missing.dat");
    // The Reset call has to stay exactly two lines below this one. Anything inserted between them,
    // even a comment, makes the expected line wrong.
    const uint32_t line = __LINE__ + 2;
    try {
        Reset(file, 1);
        FAIL() << "Reset of a missing file succeeded";
    } catch (const RunTimeError &error) {
        EXPECT_EQ(error.Code, DosErrorCode::FileNotFound);
        // Offset carries the source line of the call that failed, so a report can point at the
        // caller and not into the file code.
        EXPECT_EQ(error.Offset, line);
    }
}

using FileErrors = DriveFixture;

struct ErrorCase {
    const char *What;
    const char *Path;
    bool Create; // Rewrite instead of Reset
    uint16_t Expected;
};

// Each row gets a File of its own, so a failed open cannot influence the next one. Q: and R: are
// set up apart from C: to tell a drive that is not ready from a path that is missing on a working
// drive.
TEST_F(FileErrors, EachRealFailureHasItsDosNumber) {
    fs::create_directory(root + "/sub");
    // A plain open of a pipe for reading waits until somebody writes. Reset has to refuse the pipe
    // without waiting, or the test would hang here.
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0644), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = root + "/sock";
    // The copy below writes no terminating zero. The zeroed address supplies it, but only if the
    // path is strictly shorter than the field.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    // The bind creates the socket's name in the directory, and the name stays after the socket is
    // closed. No listener is needed for the cases below.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    close(listener);
    SetDrive('q', "");
    SetDrive('r', root + "/gone");
    const ErrorCase cases[] = {
        {"missing file", "c:\\nofile.tmp", false, DosErrorCode::FileNotFound},
        {"missing directory", "c:\\nodir\\x.tmp", false, DosErrorCode::PathNotFound},
        {"missing directory on create", "c:\\nodir\\x.tmp", true, DosErrorCode::PathNotFound},
        {"a directory where a file is expected", "c:\\sub", false, DosErrorCode::AccessDenied},
        {"creating over a directory", "c:\\SUB", true, DosErrorCode::AccessDenied},
        {"a pipe where a file is expected", "c:\\pipe", false, DosErrorCode::AccessDenied},
        {"creating over a pipe", "c:\\pipe", true, DosErrorCode::AccessDenied},
        {"a socket where a file is expected", "c:\\sock", false, DosErrorCode::AccessDenied},
        {"creating over a socket", "c:\\sock", true, DosErrorCode::AccessDenied},
        {"nothing behind the letter", "q:\\testfile.tmp", true, DosErrorCode::DriveNotReady},
        {"drive directory gone", "r:\\testfile.tmp", false, DosErrorCode::DriveNotReady},
        {"digit as drive", "1:\\testfile.tmp", true, DosErrorCode::InvalidDrive},
        {"empty drive", ":\\testfile.tmp", false, DosErrorCode::InvalidDrive},
        {"empty name", "", false, DosErrorCode::FileNotAssigned},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.What);
        File f;
        Assign(f, c.Path);
        EXPECT_EQ(ErrorOf([&] { c.Create ? Rewrite(f, 1) : Reset(f, 1); }), c.Expected);
        // A refused open must not leave a handle behind, also where the host could open the
        // object, such as a directory.
        EXPECT_EQ(f.Handle, -1);
    }
}

TEST_F(FileErrors, ClosedFileIsNotOpenForAnything) {
    uint8_t buffer[8] = {};
    uint16_t result = 0;
    WriteHostFile("a.dat", 8);
    Assign(file, "c:\\a.dat");
    Reset(file, 1);
    Close(file);
    // A second Close is an error of its own and is not passed over in silence.
    EXPECT_EQ(ErrorOf([&] { Close(file); }), DosErrorCode::FileNotOpen);
    EXPECT_EQ(ErrorOf([&] { Seek(file, 0); }), DosErrorCode::FileNotOpen);
    EXPECT_EQ(ErrorOf([&] { FileSize(file); }), DosErrorCode::FileNotOpen);
    EXPECT_EQ(ErrorOf([&] { ReadRecords(file, buffer, 1); }), DosErrorCode::FileNotOpen);
    EXPECT_EQ(ErrorOf([&] { BlockRead(file, buffer, 1, result); }), DosErrorCode::FileNotOpen);
    EXPECT_EQ(ErrorOf([&] { BlockWrite(file, buffer, 1, result); }), DosErrorCode::FileNotOpen);
    // A File that was never assigned or opened gives the same error as one that was closed.
    File never;
    EXPECT_EQ(ErrorOf([&] { Seek(never, 0); }), DosErrorCode::FileNotOpen);
}

// The file Rewrite made goes only while its name still holds it.
TEST_F(FileErrors, CreatedFileIsRemovedOnlyWhileItsNameHoldsIt) {
    // What happens to the name between Rewrite and the removal.
    enum class Meanwhile { Nothing, StrangerMovedOntoTheName, NameRemoved };
    const struct {
        const char *What;
        Meanwhile Done;
        Removal Expected;
    } cases[] = {
        {"nothing happened", Meanwhile::Nothing, Removal::Removed},
        {"another file moved onto the name", Meanwhile::StrangerMovedOntoTheName,
         Removal::Replaced},
        {"the name removed", Meanwhile::NameRemoved, Removal::Gone},
    };
    const std::string made = root + "/made.tmp";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Written anew in each round, because the rename moves it away.
        WriteHostFile("stranger", 8);
        Assign(file, "c:\\made.tmp");
        Rewrite(file, 1);
        // The rename puts another file under the same path, so comparing names alone would take
        // the stranger for the created file.
        if (c.Done == Meanwhile::StrangerMovedOntoTheName)
            fs::rename(root + "/stranger", made);
        if (c.Done == Meanwhile::NameRemoved)
            fs::remove(made);
        // The removal comes after Close, so what identifies the created file has to outlast the
        // open handle.
        Close(file);
        EXPECT_EQ(RemoveCreatedFile(file), c.Expected);
        EXPECT_EQ(fs::exists(made), c.Done == Meanwhile::StrangerMovedOntoTheName);
        if (c.Done == Meanwhile::StrangerMovedOntoTheName) {
            // The 8 bytes show that the stranger survived whole.
            EXPECT_EQ(fs::file_size(made), 8u);
        }
        // Clears the name for the next round; removing a name that is already gone is not an
        // error.
        fs::remove(made);
    }
}

// A read-only file opens for reading; writing it is access denied.
TEST_F(FileErrors, ReadOnlyFileOpensAndRefusesWrites) {
    WriteHostFile("ro.dat", 16);
    std::string readOnlyPath = "c:\\ro.dat";
    if (geteuid() == 0) {
        // Permission bits do not stop root: use a medium mounted read-only instead.
        if (!MountTmpfs("romedia", "size=64k")) {
            GTEST_SKIP() << "cannot mount a read-only medium";
        }
        // Written while the medium still accepts writes, before the remount. It has 16 bytes like
        // the other ro.dat, so the size check below holds for both: 16 / 4 = 4 records.
        std::ofstream(root + "/romedia/ro.dat") << "0123456789abcdef";
        ASSERT_EQ(
            mount(nullptr, (root + "/romedia").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
            0);
        readOnlyPath = "c:\\romedia\\ro.dat";
        File create;
        Assign(create, "c:\\romedia\\new.dat");
        // Creating a file on a read-only medium is write protected, while writing to a file that
        // was opened read-only is access denied, as checked further down.
        EXPECT_EQ(ErrorOf([&] { Rewrite(create, 1); }), DosErrorCode::WriteProtected);
    } else {
        fs::permissions(root + "/ro.dat", fs::perms::owner_read);
    }
    Assign(file, readOnlyPath);
    Reset(file, 4);
    // Reset does not fail for lack of write permission; it opens the file for reading and notes
    // that here.
    EXPECT_TRUE(file.ReadOnly);
    EXPECT_EQ(FileSize(file), 4);
    uint32_t value = 0;
    uint16_t result = 0;
    Read(file, value);
    EXPECT_EQ(ErrorOf([&] { BlockWrite(file, &value, 1, result); }), DosErrorCode::AccessDenied);
    Close(file);
}

TEST_F(FileErrors, FullDeviceGivesAShortCountThenDiskFull) {
    // The mount is tried only as root, because the left side of the condition is decided first.
    if (geteuid() != 0 || !MountTmpfs("small", "size=256k"))
        GTEST_SKIP() << "needs root to mount a small tmpfs; the fault plan covers disk full";
    std::vector<uint8_t> buffer(65535, 1);
    Assign(file, "c:\\small\\fill.dat");
    Rewrite(file, 1);
    uint64_t written = 0;
    uint16_t result = 0;
    uint16_t error = 0;
    bool shortSeen = false;
    // At most four blocks of 65535 bytes, 262140 in all, fit into 256 KB (262144). A later block
    // is cut short without an error, and the one after it fails. The limit of 100 ends the loop if
    // no error comes.
    for (int i = 0; i < 100 && !error; ++i) {
        error = ErrorOf([&] { BlockWrite(file, buffer.data(), 65535, result); });
        if (!error) {
            written += result;
            shortSeen = shortSeen || result < 65535;
        }
    }
    EXPECT_EQ(error, DosErrorCode::DiskWriteError);
    EXPECT_TRUE(shortSeen);
    EXPECT_EQ(ErrorOf([&] { Close(file); }), 0);
    // The file must hold exactly the sum of the reported counts, the short one included.
    EXPECT_EQ(fs::file_size(root + "/small/fill.dat"), written); // every count was true
}

struct FaultCase {
    const char *What;
    FileOperation Operation;
    int HostErrno;
    uint16_t Expected;
};

// Two equal rounds run per row, each with one open, write, seek, read and close. The fault is
// planned for the second of its kind, which shows that the count is kept and that the first call
// goes through.
TEST_F(FileErrors, PlannedFaultsMapLikeRealOnes) {
    const FaultCase cases[] = {
        {"open EIO", FileOperation::Open, EIO, DosErrorCode::HardwareFailure},
        {"open EACCES", FileOperation::Open, EACCES, DosErrorCode::AccessDenied},
        {"open ENOENT", FileOperation::Open, ENOENT, DosErrorCode::FileNotFound},
        {"open EROFS", FileOperation::Open, EROFS, DosErrorCode::WriteProtected},
        {"open ENOMEDIUM", FileOperation::Open, ENOMEDIUM, DosErrorCode::DriveNotReady},
        {"read EIO", FileOperation::Read, EIO, DosErrorCode::DataError},
        {"write ENOSPC", FileOperation::Write, ENOSPC, DosErrorCode::DiskWriteError},
        {"write EDQUOT", FileOperation::Write, EDQUOT, DosErrorCode::DiskWriteError},
        {"write EROFS", FileOperation::Write, EROFS, DosErrorCode::WriteProtected},
        {"seek EIO", FileOperation::Seek, EIO, DosErrorCode::HardwareFailure},
        {"close ENOSPC", FileOperation::Close, ENOSPC, DosErrorCode::DiskWriteError},
        {"close EIO", FileOperation::Close, EIO, DosErrorCode::HardwareFailure},
    };
    uint8_t buffer[64] = {};
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.What);
        // Drops what an earlier row may have left planned, so the counting starts afresh.
        ClearFileFaults();
        PlanFileFault(c.Operation, 2, c.HostErrno); // the second of its kind
        uint16_t failed = 0;
        int step = 0;
        for (; step < 2 && !failed; ++step) {
            failed = ErrorOf([&] {
                uint16_t result = 0;
                Assign(file, "c:\\fault.dat");
                Rewrite(file, 1);
                BlockWrite(file, buffer, 64, result);
                Seek(file, 0);
                BlockRead(file, buffer, 64, result);
                Close(file);
            });
        }
        EXPECT_EQ(failed, c.Expected);
        // The step is counted for the failing round too: a fault that struck too early would leave
        // 1 here. No fault at all also gives 2, but then failed is 0 and the check above catches
        // it.
        EXPECT_EQ(step, 2); // the first round passed untouched
        if (c.Operation == FileOperation::Close)
            EXPECT_EQ(file.Handle, -1); // closed all the same
        else if (file.Handle >= 0)
            Close(file);
    }
}

TEST_F(FileErrors, PlannedShortWriteIsAShortCountNotAnError) {
    std::vector<uint8_t> buffer(400, 7);
    uint16_t result = 0;
    Assign(file, "c:\\short.dat");
    Rewrite(file, 4);
    // The first write passes whole with 400 bytes; the second stops after 30 of its 400.
    PlanShortWrite(2, 30);
    BlockWrite(file, buffer.data(), 100, result);
    EXPECT_EQ(result, 100);
    BlockWrite(file, buffer.data(), 100, result);
    EXPECT_EQ(result, 7); // 30 bytes: seven whole records
    Close(file);
    // All 30 bytes stay in the file, though only 7 * 4 = 28 of them are counted: 400 + 30 = 430.
    EXPECT_EQ(fs::file_size(root + "/short.dat"), 430u);
}

// Once some bytes are written, a full device or a reached quota gives a short count, as DOS does.
// A device fault or a removed medium is raised as an error even though part of the data arrived.
TEST_F(FileErrors, WriteFailingPartWayIsShortOnlyWhenTheDeviceIsFull) {
    struct Case {
        const char *What;
        int HostErrno;
        uint16_t Expected; // 0: a short count and no error
    } cases[] = {
        {"device full", ENOSPC, 0},
        {"quota reached", EDQUOT, 0},
        {"device fault", EIO, DosErrorCode::HardwareFailure},
        {"medium removed", ENOMEDIUM, DosErrorCode::DriveNotReady},
    };
    std::vector<uint8_t> buffer(400, 7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ClearFileFaults();
        Assign(file, "c:\\partway.dat");
        Rewrite(file, 4);
        PlanWriteFailingAfter(1, 30, c.HostErrno);
        uint16_t result = 0;
        EXPECT_EQ(ErrorOf([&] { BlockWrite(file, buffer.data(), 100, result); }), c.Expected);
        // The count is checked only where the call returned normally.
        if (!c.Expected) {
            EXPECT_EQ(result, 7); // 30 bytes: seven whole records
        }
        Close(file);
        // The 30 bytes that went out before the failure are on the disk in all the cases, with or
        // without an error.
        EXPECT_EQ(fs::file_size(root + "/partway.dat"), 30u);
    }
}

// --- Links: a drive's files are opened beneath its directory ---

// Drive C: is drive/ beside outside/, which holds a file that no open through the drive may
// change. The parameter: the kernel resolves (openat2), or the path is walked name by name.
class LinkFiles : public DriveFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Comes first, because it makes the root that the paths below are built from.
        DriveFixture::SetUp();
        // The switch applies beyond this fixture, so the former setting is kept and put back in
        // TearDown.
        previousResolution = files::UseKernelResolution(GetParam());
        drive = root + "/drive";
        outside = root + "/outside";
        fs::create_directories(drive + "/sub");
        fs::create_directories(outside);
        std::ofstream(drive + "/sub/data.txt") << "INSIDE";
        std::ofstream(outside + "/victim") << "PRECIOUS";
        fs::create_symlink("sub/data.txt", drive + "/in.lnk");
        fs::create_symlink(drive + "/sub/data.txt", drive + "/abs.lnk");
        // The links out of the drive come in three kinds: absolute, climbing with two dots, and
        // dangling. A create that followed the last one would make outside/created.
        fs::create_symlink(outside + "/victim", drive + "/out.lnk");
        fs::create_symlink("../outside/victim", drive + "/up.lnk");
        fs::create_symlink(outside + "/created", drive + "/dangout.lnk");
        fs::create_symlink("sub/missing.txt", drive + "/dangin.lnk");
        fs::create_symlink("loop2.lnk", drive + "/loop1.lnk");
        fs::create_symlink("loop1.lnk", drive + "/loop2.lnk");
        // A hard link is no symbolic link and looks like a plain file inside the drive, yet
        // writing to it would change outside/victim, since both names are one file.
        fs::create_hard_link(outside + "/victim", drive + "/hard.txt");
        fs::create_directory_symlink("sub", drive + "/subdir");
        fs::create_directory_symlink(outside, drive + "/outdir");
        // Lies beside the drive and not in it: here the link is the drive's own directory, which
        // the user of the drive setting chose.
        fs::create_directory_symlink(drive, root + "/drivelink");
        SetDrive('c', drive);
    }
    void TearDown() override {
        files::UseKernelResolution(previousResolution);
        DriveFixture::TearDown();
    }
    // A file that cannot be opened gives an empty text, so a victim that was removed fails the
    // comparison as well.
    static std::string Contents(const std::string &path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool previousResolution = true;
    std::string drive, outside;
};

// One row tries a path three ways: reading through Reset, searching through FindFirst, and
// creating through Rewrite.
struct LinkCase {
    const char *What;
    bool ThroughDriveLink; // C: names drivelink, a link to the drive's directory
    const char *ReadPath;
    uint16_t ResetCode; // 0: Reset opens it and reads Reads
    const char *Reads;
    bool Found; // FindFirst of ReadPath finds it
    const char *WritePath;
    uint16_t RewriteCode; // 0: Rewrite creates Created (below drive/)
    const char *Created;
};

TEST_P(LinkFiles, OpensStayInsideTheDriveAndWritesNeverGoThroughALink) {
    using namespace DosErrorCode;
    // Reading follows a link whose target stays inside the drive. Rewrite refuses a last name that
    // is a link, or a file with a second hard link, even if the target is inside. A directory link
    // on the way is followed if it stays inside: c:\subdir\new.txt becomes sub/new.txt. A loop is
    // path not found for reading but access denied for creating.
    const LinkCase cases[] = {
        {"relative link inside", false, "c:\\in.lnk", 0, "INSIDE", true, "c:\\in.lnk", AccessDenied,
         nullptr},
        {"absolute link inside", false, "c:\\abs.lnk", 0, "INSIDE", true, "c:\\abs.lnk",
         AccessDenied, nullptr},
        {"link out", false, "c:\\out.lnk", AccessDenied, nullptr, false, "c:\\out.lnk",
         AccessDenied, nullptr},
        {"relative link climbing out", false, "c:\\up.lnk", AccessDenied, nullptr, false,
         "c:\\up.lnk", AccessDenied, nullptr},
        {"dangling link out", false, "c:\\dangout.lnk", AccessDenied, nullptr, false,
         "c:\\dangout.lnk", AccessDenied, nullptr},
        {"dangling link inside", false, "c:\\dangin.lnk", FileNotFound, nullptr, false,
         "c:\\dangin.lnk", AccessDenied, nullptr},
        {"links in a loop", false, "c:\\loop1.lnk", PathNotFound, nullptr, false, "c:\\loop1.lnk",
         AccessDenied, nullptr},
        {"hard link to a file outside", false, "c:\\hard.txt", 0, "PRECIOUS", true, "c:\\hard.txt",
         AccessDenied, nullptr},
        {"directory link inside", false, "c:\\subdir\\data.txt", 0, "INSIDE", true,
         "c:\\subdir\\new.txt", 0, "sub/new.txt"},
        {"directory link out", false, "c:\\outdir\\victim", AccessDenied, nullptr, false,
         "c:\\outdir\\new.txt", AccessDenied, nullptr},
        {"drive directory that is a link", true, "c:\\sub\\data.txt", 0, "INSIDE", true,
         "c:\\fresh.txt", 0, "fresh.txt"},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.What);
        SetDrive('c', c.ThroughDriveLink ? root + "/drivelink" : drive);
        File reader;
        Assign(reader, c.ReadPath);
        EXPECT_EQ(ErrorOf([&] { Reset(reader, 1); }), c.ResetCode);
        if (c.ResetCode == 0 && reader.Handle >= 0) {
            char text[16] = {};
            uint16_t result = 0;
            BlockRead(reader, text, sizeof text, result);
            EXPECT_EQ(std::string(text, result), c.Reads);
            Close(reader);
        }
        // The search has to agree with the open: a link that Reset refuses is not found either.
        SearchRec rec;
        FindFirst(c.ReadPath, Archive, rec);
        EXPECT_EQ(RunTime.DosError == 0, c.Found) << "DosError " << RunTime.DosError;

        File writer;
        Assign(writer, c.WritePath);
        EXPECT_EQ(ErrorOf([&] { Rewrite(writer, 1); }), c.RewriteCode);
        if (writer.Handle >= 0)
            Close(writer);
        if (c.Created) {
            EXPECT_TRUE(fs::is_regular_file(drive + "/" + c.Created));
            // Removed so that the next row starts from the same tree.
            fs::remove(drive + "/" + c.Created);
        }
        // Nothing the open could reach changed: the files behind the links, the links, outside/.
        EXPECT_EQ(Contents(outside + "/victim"), "PRECIOUS");
        EXPECT_EQ(Contents(drive + "/sub/data.txt"), "INSIDE");
        // The one entry is victim. A file created through a link would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        EXPECT_FALSE(fs::exists(drive + "/sub/missing.txt"));
        // A Rewrite that replaced a link with a new file would leave the target's contents intact,
        // so the links themselves are checked too.
        for (const char *link : {"in.lnk", "abs.lnk", "out.lnk", "up.lnk", "dangout.lnk",
                                 "dangin.lnk", "subdir", "outdir"})
            EXPECT_TRUE(fs::is_symlink(drive + "/" + link)) << link;
    }
}

INSTANTIATE_TEST_SUITE_P(Resolution, LinkFiles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Kernel" : "NameByName";
                         });

// Honest figures: after Close of a written file and after Reset, none of the file's pages are
// left in the page cache.
class HonestIo : public DriveFixture {
protected:
    // On tmpfs and ramfs the page cache is the storage itself, so its pages cannot be dropped.
    // This SetUp replaces the base one and takes the first writable parent on another file system.
    void SetUp() override {
        struct statfs info {};
        for (const char *parent : {"/var/tmp", "/work"}) {
            if (statfs(parent, &info) == 0 && info.f_type != TMPFS_MAGIC &&
                info.f_type != RAMFS_MAGIC && access(parent, W_OK) == 0) {
                MakeDrive(parent);
                return;
            }
        }
        GTEST_SKIP() << "no directory on a real disk to test the page cache with";
    }
    // Resident pages of the file, or -1 when the platform cannot tell.
    long CachedPages(const std::string &path) {
        const int handle = open(path.c_str(), O_RDONLY);
        struct stat status {};
        fstat(handle, &status);
        const std::size_t size = static_cast<std::size_t>(status.st_size);
        // Mapping a file does not load its pages, and they are not touched here, so the
        // measurement does not change what it counts. An empty file cannot be mapped and gives -1.
        void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, handle, 0);
        close(handle);
        if (map == MAP_FAILED)
            return -1;
        const long page = sysconf(_SC_PAGESIZE);
        // Rounded up, as mincore writes one byte for a partly filled last page too. With pages of
        // 4096 bytes, 2097120 bytes take 512 entries.
        std::vector<unsigned char> resident((size + page - 1) / page);
        const int ok = mincore(map, size, resident.data());
        munmap(map, size);
        if (ok != 0)
            return -1;
        long count = 0;
        for (unsigned char r : resident)
            count += r & 1;
        return count;
    }
};

TEST_F(HonestIo, OpeningAFileLeavesNoCachedPages) {
    const std::string path = root + "/cache.dat";
    std::vector<uint8_t> buffer(65535, 3);
    uint16_t result = 0;
    Assign(file, "c:\\cache.dat");
    Rewrite(file, 1);
    // 32 * 65535 = 2097120 bytes, many pages, so that some are still cached when they are counted
    // next.
    for (int i = 0; i < 32; ++i)
        BlockWrite(file, buffer.data(), 65535, result);
    // Covers both no pages and -1. Without cached pages to begin with, the zero checks below would
    // pass without proving anything.
    if (CachedPages(path) <= 0)
        GTEST_SKIP() << "the platform does not show cached pages";
    // The close flushes to the device; its pages are dropped when the file is next opened, before
    // any stopwatch starts, not inside the write phase that the close ends.
    Close(file);
    // Taken after the Close, so the difference below belongs to Reset alone.
    const uint64_t drops = PageDrops();
    Reset(file, 1);
    EXPECT_EQ(CachedPages(path), 0) << "written pages stayed cached after Reset";
    EXPECT_EQ(PageDrops(), drops + 1);
    BlockRead(file, buffer.data(), 65535, result);
    EXPECT_EQ(result, 65535);
    Close(file);

    // Reads past the runtime, through the host's own stream, so that pages of a file that is only
    // read get into the cache.
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char *>(buffer.data()), 65535);
    // The pages must be there first, or the zero after Reset would say nothing.
    ASSERT_GT(CachedPages(path), 0);
    Reset(file, 1);
    EXPECT_EQ(CachedPages(path), 0) << "pages read earlier stayed cached after Reset";
    Close(file);
    // Emptying a file discards its pages by itself: no drop is needed or counted.
    Rewrite(file, 1);
    // Two Resets since the figure was taken make two drops; Rewrite adds none.
    EXPECT_EQ(PageDrops(), drops + 2);
    Close(file);
}

} // namespace
