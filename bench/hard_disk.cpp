// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hard-disk tests: the write phase, the two block-read phases and the random reads.
#include "bench/hard_disk.h"

#include "appstate/app_state.h"
#include "bench/stopwatch.h"
#include "bench/transfer.h"
#include "platform/graphics/graphics.h"

namespace {

constexpr uint16_t ReadPhaseBlocks = 100;
constexpr int32_t RandomMargin = 1000;      // records kept clear of the end of the file
constexpr uint16_t RandomFileBlock = 16384; // the random test writes its file in these

// The bytes each phase moves: the file's blocks of 65 535 bytes written, what the reads of
// ReadPhaseBlocks blocks of blockSize deliver from it, and the random test's file.
uint32_t WrittenBytes() { return uint32_t(App.HddBlocks) * IoBlockSize; }
uint32_t ReadBytes(uint16_t blockSize) {
    return DeliverableBytes(blockSize, ReadPhaseBlocks, WrittenBytes());
}
uint32_t RandomFileBytes() { return uint32_t(App.HddBlocks) * RandomFileBlock; }

// One phase of ReadPhaseBlocks reads of blockSize bytes from the file the write phase left, for
// result slot: its figure.
int64_t ReadPhase(uint16_t slot, uint16_t blockSize) {
    const uint32_t requested = ReadPhaseBlocks * uint32_t(blockSize);
    const PhaseProgress phase(slot, ReadBytes(blockSize));
    const uint32_t delivered =
        ReadBlocks(HddTestFileName(), blockSize, ReadPhaseBlocks, WrittenBytes());
    return ReadFigure(requested, requested, delivered, Stopwatch.LastElapsed);
}

} // namespace

std::string HddTestFileName() { return std::string(1, App.HddLetter) + ":\\testfile.tmp"; }

void HddWriteTestFile(uint16_t blockSize) {
    TransferBlock block;
    File file;
    WritePhase(file, HddTestFileName(), [&] {
        for (uint16_t i = 0; i < App.HddBlocks; ++i) {
            StopIfAsked();
            WriteAll(file, App.IoBuffer, blockSize);
            progress::Count(blockSize);
        }
    });
    block.Release();
}

void HddSequentialTest() {
    OutTextXY(DoorX(200), DoorY(40), HddTestFileName());
    {
        const PhaseProgress phase(3, WrittenBytes());
        // The write phase covers getting the block, creating, writing, closing and giving it back.
        StartStopwatch();
        HddWriteTestFile(IoBlockSize);
        const Real t = ReadStopwatch();
        KeepSeqResult(3, Round64(App.HddBlocks * 65535.0L / t));
    }

    KeepSeqResult(1, ReadPhase(1, IoBlockSize));
    OutTextXY(DoorX(200), DoorY(70), std::string("...Testing Hard Disk ") + App.HddLetter);
    KeepSeqResult(2, ReadPhase(2, 32768));
}

void HddRandomTest(std::string_view fileName) {
    {
        const PhaseProgress phase(4, RandomFileBytes());
        HddWriteTestFile(RandomFileBlock);
    }
    // 16 384-byte blocks of 4096 records each.
    KeepRandResult(RandomReadTest(fileName, RandomMargin, int32_t(App.HddBlocks) * 4096));
}

std::vector<PlannedPhase> HddSequentialPhases() {
    return {{3, WrittenBytes(), IoBlockSize, App.HddBlocks},
            {1, ReadBytes(IoBlockSize), IoBlockSize, ReadPhaseBlocks},
            {2, ReadBytes(32768), 32768, ReadPhaseBlocks}};
}

std::vector<PlannedPhase> HddRandomPhases() { return {{4, RandomFileBytes()}, RandomReadPhase}; }
