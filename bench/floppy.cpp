// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The floppy tests: file written from byte 1, read in 4-byte records, timed on the stopwatch.
#include "bench/floppy.h"

#include <cstdint>

#include "appstate/app_state.h"
#include "bench/stopwatch.h"
#include "bench/transfer.h"
#include "platform/graphics/graphics.h"
#include "platform/runtime/core/random.h"
#include "platform/runtime/files/access_hint.h"

namespace {

constexpr uint16_t FloppyBlock = 1024;
constexpr uint16_t FloppyBlocks = 128;
constexpr long double FloppyBytes = 131072.0L; // 128 blocks of 1 KB
static_assert(uint32_t(FloppyBlocks) * FloppyBlock == FloppyFileBytes);
constexpr uint16_t RandomReads = 128;
constexpr uint32_t RandomRecords = 30000;
constexpr long double RandomReadBytes = 512.0L; // 128 reads of 4 bytes
constexpr uint16_t SecondFileBlocks = 16;
constexpr uint16_t ReadPasses = 16384; // of two records: 131 072 bytes

// Each phase: the slot it measures and the bytes it moves; a timed one its requests too (a read of
// two 4-byte records is one request of 8 bytes).
constexpr PlannedPhase TestFileWrite{3, FloppyFileBytes, FloppyBlock, FloppyBlocks};
constexpr PlannedPhase SecondFileWrite{1, uint32_t(SecondFileBlocks) * FloppyBlock};
constexpr PlannedPhase RecordReads{1, uint32_t(ReadPasses) * 8, 8, ReadPasses};
constexpr PlannedPhase RandomFileWrite{4, FloppyFileBytes};
constexpr PlannedPhase RandomRecordReads{4, uint32_t(RandomReads) * 4, 4, RandomReads};

void WriteFloppyBlocks(File &file, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        StopIfAsked();
        WriteAll(file, App.IoBuffer, FloppyBlock);
        progress::Count(FloppyBlock);
    }
}

enum class Timing { Untimed, Timed };

// Creates the test file, written from byte 1 on (byte 0 is never written), saying so in the door.
// Timed, the stopwatch starts at the first block: the write phase ends with the close.
void WriteTestFile(File &file, std::string_view fileName, Timing timing) {
    WritePhase(file, fileName, [&] {
        Seek(file, 1);
        SetColor(Yellow);
        OutTextXY(DoorX(185), DoorY(40), " Let's prepare test file on the diskette");
        if (timing == Timing::Timed)
            StartStopwatch();
        WriteFloppyBlocks(file, FloppyBlocks);
    });
}

} // namespace

void FloppySequentialTest(std::string_view fileName) {
    TransferBlock block;
    File testFile;
    OpenFileGuard testGuard(testFile);
    Real t = 0;
    {
        const PhaseProgress phase(TestFileWrite.Slot, TestFileWrite.Bytes);
        WriteTestFile(testFile, fileName, Timing::Timed);
        t = ReadStopwatch();
    }
    KeepSeqResult(3, Round64(FloppyBytes / t));

    File secondFile;
    {
        // Written to prepare the read: a stop here marks the read's figure.
        const PhaseProgress phase(SecondFileWrite.Slot, SecondFileWrite.Bytes);
        WritePhase(secondFile, "a:\\tesst.tmp",
                   [&] { WriteFloppyBlocks(secondFile, SecondFileBlocks); });
    }

    OutTextXY(DoorX(210), DoorY(70), "Now TESTING,please wait...");
    Assign(testFile, fileName);
    Reset(testFile, 4);
    {
        const PhaseProgress phase(RecordReads.Slot, RecordReads.Bytes);
        StartStopwatch();
        int32_t first, second;
        // Two records a pass: records 0 to 32 767, 131 072 bytes.
        for (uint16_t pass = 0; pass < ReadPasses; ++pass) {
            StopIfAsked();
            Read(testFile, first, second);
            progress::Count(8);
        }
        t = ReadStopwatch();
    }
    KeepSeqResult(1, Round64(FloppyBytes / t));
    KeepSeqResult(2, 0);
    Close(testFile);
    block.Release();
}

void FloppyRandomTest(std::string_view fileName) {
    TransferBlock block;
    File testFile;
    OpenFileGuard guard(testFile);
    {
        const PhaseProgress phase(RandomFileWrite.Slot, RandomFileWrite.Bytes);
        WriteTestFile(testFile, fileName, Timing::Untimed);
    }

    OutTextXY(DoorX(200), DoorY(70), "Now i'm testing random reading");
    Assign(testFile, fileName);
    Reset(testFile, 4);
    AdviseRandomReads(testFile);
    const PhaseProgress phase(RandomRecordReads.Slot, RandomRecordReads.Bytes);
    StartStopwatch();
    int32_t record;
    // The generator goes on where it stands: this test does not reseed it.
    for (uint16_t pass = 0; pass < RandomReads; ++pass) {
        StopIfAsked();
        Seek(testFile, static_cast<int32_t>(Random(RandomRecords)));
        Read(testFile, record);
        progress::Count(4);
    }
    Close(testFile);
    const Real t = ReadStopwatch();
    KeepRandResult(Round64(RandomReadBytes / t));
    block.Release();
}

std::vector<PlannedPhase> FloppySequentialPhases() {
    return {TestFileWrite, SecondFileWrite, RecordReads};
}

std::vector<PlannedPhase> FloppyRandomPhases() { return {RandomFileWrite, RandomRecordReads}; }
