// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every disk test meets every planned host failure (open, read, write, seek, close with EIO,
// ENOSPC, EACCES, EROFS, ENOENT): the panel reports it, the results door opens, the slots the
// test had not reached show "Not tested", the block and the file are given back, and no other
// file on the drives changes.
#include "platform/runtime/core/heap.h"
#include "test_faults_support.h"

#include <cerrno>
#include <tuple>

namespace {

using namespace faults_test;

constexpr FileOperation Operations[] = {FileOperation::Open, FileOperation::Read,
                                        FileOperation::Write, FileOperation::Seek,
                                        FileOperation::Close};
constexpr int HostErrors[] = {EIO, ENOSPC, EACCES, EROFS, ENOENT};

const char *OperationName(FileOperation operation) {
    static const char *const names[] = {"Open", "Read", "Write", "Seek", "Close"};
    return names[int(operation)];
}

const char *ErrnoName(int hostErrno) {
    switch (hostErrno) {
    case EIO:
        return "EIO";
    case ENOSPC:
        return "ENOSPC";
    case EACCES:
        return "EACCES";
    case EROFS:
        return "EROFS";
    default:
        return "ENOENT";
    }
}

struct Expected {
    uint16_t Code;
    const char *Plain;
};

// The DOS number a failure is reported with and the panel's plain line for it.
Expected ExpectedFor(int hostErrno, FileOperation operation) {
    switch (hostErrno) {
    case EIO: // a failed read is a data error, any other failed request a hardware failure
        return operation == FileOperation::Read ? Expected{154, "Data error on the disk"}
                                                : Expected{162, "Hardware failure"};
    case ENOSPC:
        return {101, "Disk full"};
    case EACCES:
        return {5, "Access denied"};
    case EROFS:
        return {150, "Disk is write-protected"};
    default:
        return {2, "File not found"};
    }
}

struct DiskTest {
    const char *Name;
    const char *Test;
    const char *Device;
    // The slots written before the first operation of each kind (Open, Read, Write, Seek,
    // Close); NotMet where the test makes no such operation and runs to its end.
    uint8_t WrittenBefore[5];
    uint8_t WrittenByWholeRun;
};

constexpr uint8_t NotMet = 0xFF;

// A read comes after the floppy's and the hard disk's write phase, whose figure then stands; so
// does the hard disk's first seek, at the start of its first read phase.
constexpr DiskTest FloppySeq{
    "FloppySeq", "seq", "FDD", {NoSlot, Slot(3), NoSlot, NoSlot, NoSlot}, SeqSlots};
constexpr DiskTest FloppyRan{
    "FloppyRan", "ran", "FDD", {NoSlot, NoSlot, NoSlot, NoSlot, NoSlot}, Slot(4)};
constexpr DiskTest FloppyFull{
    "FloppyFull", "full", "FDD", {NoSlot, Slot(3), NoSlot, NoSlot, NoSlot}, AllSlots};
constexpr DiskTest HddSeq{
    "HddSeq", "seq", "HDD", {NoSlot, Slot(3), NoSlot, Slot(3), NoSlot}, SeqSlots};
constexpr DiskTest HddRan{
    "HddRan", "ran", "HDD", {NoSlot, NoSlot, NoSlot, NoSlot, NoSlot}, Slot(4)};
constexpr DiskTest HddFull{
    "HddFull", "full", "HDD", {NoSlot, Slot(3), NoSlot, Slot(3), NoSlot}, AllSlots};
constexpr DiskTest CdSeq{"CdSeq", "seq", "CD", {NoSlot, NoSlot, NotMet, NoSlot, NoSlot}, SeqSlots};
constexpr DiskTest CdRan{"CdRan", "ran", "CD", {NoSlot, NoSlot, NotMet, NoSlot, NoSlot}, Slot(4)};
constexpr DiskTest CdFull{
    "CdFull", "full", "CD", {NoSlot, NoSlot, NotMet, NoSlot, NoSlot}, AllSlots};

constexpr DiskTest DiskTests[] = {FloppySeq, FloppyRan, FloppyFull, HddSeq, HddRan,
                                  HddFull,   CdSeq,     CdRan,      CdFull};

int OpenDescriptors() {
    return int(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

class PlannedFault : public FaultFixture {
protected:
    // Plans the fault, runs the test and checks everything a failing or finishing run leaves.
    void RunAndCheck(const DiskTest &disk, FileOperation operation, uint32_t nth, int hostErrno,
                     uint8_t written, bool strikes) {
        const Listing before = Snapshot(root);
        const uint32_t heapBefore = HeapUsed();
        uint8_t *const startBlock = App.IoBuffer;
        const int descriptors = OpenDescriptors();

        PlanFileFault(operation, nth, hostErrno);
        const RunRecord record = Run(disk.Test, disk.Device);

        EXPECT_TRUE(record.Returned);
        EXPECT_TRUE(record.ResultsDoor) << "the results door did not open";
        EXPECT_EQ(headless::PendingKeys(), 0u);
        if (strikes) {
            const Expected expected = ExpectedFor(hostErrno, operation);
            ExpectPanel(record, expected.Code, expected.Plain);
        } else {
            EXPECT_FALSE(record.PanelSeen);
            EXPECT_EQ(record.Stdout, "");
        }
        ExpectSlots(written);
        EXPECT_EQ(HeapUsed(), heapBefore) << "the test's block was not given back";
        EXPECT_EQ(App.IoBuffer, startBlock);
        EXPECT_EQ(OpenDescriptors(), descriptors) << "the test's file was left open";
        ExpectOnlyTestFilesChanged(before, Snapshot(root));
    }
};

using MatrixCase = std::tuple<DiskTest, FileOperation, int>;

class FirstOperationFails : public PlannedFault,
                            public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(FirstOperationFails, IsReportedAndTheProgramGoesOn) {
    const auto &[disk, operation, hostErrno] = GetParam();
    const uint8_t before = disk.WrittenBefore[int(operation)];
    const bool strikes = before != NotMet;
    RunAndCheck(disk, operation, 1, hostErrno, strikes ? before : disk.WrittenByWholeRun, strikes);
}

INSTANTIATE_TEST_SUITE_P(Matrix, FirstOperationFails,
                         ::testing::Combine(::testing::ValuesIn(DiskTests),
                                            ::testing::ValuesIn(Operations),
                                            ::testing::ValuesIn(HostErrors)),
                         [](const ::testing::TestParamInfo<MatrixCase> &info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    OperationName(std::get<1>(info.param)) + "_" +
                                    ErrnoName(std::get<2>(info.param));
                         });

// Failures deep inside a run: what the test had finished by then stands, nothing after it.
struct LateCase {
    const char *Name;
    const DiskTest &Disk;
    FileOperation Operation;
    uint32_t Nth;
    int HostErrno;
    uint8_t Written;
};

constexpr LateCase LateCases[] = {
    // The floppy's 129th write is the first of tesst.tmp, after the timed write phase.
    {"FloppySecondFileWrite", FloppySeq, FileOperation::Write, 129, ENOSPC, Slot(3)},
    {"FloppySecondFileClose", FloppySeq, FileOperation::Close, 2, EIO, Slot(3)},
    {"FloppyLastSequentialRead", FloppySeq, FileOperation::Read, 16384, EIO, Slot(3)},
    // A full floppy run: read 16385 is the random test's first, after the sequential figures.
    {"FloppyFullRandomRead", FloppyFull, FileOperation::Read, 16385, EIO, SeqSlots},
    {"FloppyRandomLastSeek", FloppyRan, FileOperation::Seek, 129, EACCES, NoSlot},
    // The hard disk's second close ends the 64 KB phase; its figure comes after the close.
    {"HddSeqFirstReadPhaseClose", HddSeq, FileOperation::Close, 2, EIO, Slot(3)},
    {"HddSeqSecondReadPhaseClose", HddSeq, FileOperation::Close, 3, EIO, Slot(3) | Slot(1)},
    {"HddSeqFirst32KRead", HddSeq, FileOperation::Read, 101, EIO, Slot(3) | Slot(1)},
    {"HddFullRandomRewrite", HddFull, FileOperation::Open, 4, EROFS, SeqSlots},
    {"HddFullRandomReset", HddFull, FileOperation::Open, 5, ENOENT, SeqSlots},
    {"HddRanFirstRandomSeek", HddRan, FileOperation::Seek, 2, EIO, NoSlot},
    {"HddRanLastRandomRead", HddRan, FileOperation::Read, 1024, EIO, NoSlot},
    {"CdSeqLastBlock", CdSeq, FileOperation::Read, 1000, EIO, NoSlot},
    {"CdFullRandomRead", CdFull, FileOperation::Read, 1001, EIO, SeqSlots},
    {"CdFullRandomClose", CdFull, FileOperation::Close, 2, EIO, SeqSlots},
};

class LateFailure : public PlannedFault, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateFailure, LeavesWhatTheTestHadFinished) {
    const LateCase &c = GetParam();
    RunAndCheck(c.Disk, c.Operation, c.Nth, c.HostErrno, c.Written, true);
}

INSTANTIATE_TEST_SUITE_P(Deep, LateFailure, ::testing::ValuesIn(LateCases),
                         [](const ::testing::TestParamInfo<LateCase> &info) {
                             return info.param.Name;
                         });

// A write cut short by a device that filled up is "Disk full", never a figure.
TEST_F(PlannedFault, ShortWriteInEachWritingTestIsDiskFull) {
    for (const DiskTest &disk : {FloppySeq, FloppyRan, HddSeq, HddRan}) {
        SCOPED_TRACE(disk.Name);
        SetSentinels();
        const uint32_t heapBefore = HeapUsed();
        PlanShortWrite(2, 100);
        const RunRecord record = Run(disk.Test, disk.Device);
        ClearFileFaults();
        EXPECT_TRUE(record.ResultsDoor);
        ExpectPanel(record, 101, "Disk full");
        ExpectSlots(NoSlot);
        EXPECT_EQ(HeapUsed(), heapBefore);
    }
}

// The largest file HddBlocks can name, 65 535 blocks (4.29 GB), on a device that fills after four
// blocks: the test removes what it wrote. The real file system of this case is in the drives
// suite, for root.
TEST_F(PlannedFault, LargestTestFileOnAFullDeviceIsDiskFull) {
    App.HddBlocks = 65535;
    PlanFileFault(FileOperation::Write, 5, ENOSPC);
    const uint32_t heapBefore = HeapUsed();
    const RunRecord record = Run("full", "HDD");
    EXPECT_TRUE(record.Returned);
    EXPECT_TRUE(record.ResultsDoor);
    ExpectPanel(record, 101, "Disk full", "The partial file c:\\testfile.tmp was removed.");
    ExpectSlots(NoSlot);
    EXPECT_EQ(HeapUsed(), heapBefore);
    EXPECT_FALSE(fs::exists(root / "c" / "testfile.tmp")) << "the four blocks are given back";
}

} // namespace
