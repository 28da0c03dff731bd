// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The CD-ROM tests: the search for a large file, the block reads and the random reads.
#include "bench/cd_rom.h"

#include <string>

#include "appstate/app_state.h"
#include "bench/stopwatch.h"
#include "bench/transfer.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/files/find_file.h"

namespace {

constexpr uint16_t CdReads = 1000;
// From this size on, size div 1000 no longer fits the transfer block.
constexpr int32_t LargestBlockedSize = 65536000;
constexpr int32_t RandomMargin = 1024; // records kept clear of the end of the file
// The block reads' slot; their bytes are the found file's.
constexpr PlannedPhase BlockReads{1, 0};

// The block size of the reads of a file of size bytes.
uint16_t BlockSizeOf(int64_t size) {
    return size < LargestBlockedSize ? static_cast<uint16_t>(size / CdReads) : IoBlockSize;
}

std::string CdRoot() { return std::string(1, App.CdLetter) + ":\\"; }

uint32_t HundredthsOfDay() {
    uint16_t hour, minute, second, hundredths;
    GetTime(hour, minute, second, hundredths);
    return ((uint32_t(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
}

bool abandonedByKey = false;

// Why the search gave up, in the door, for long enough to be read before the results door covers
// it.
void GiveUpSearch(std::string_view why) {
    constexpr uint32_t ShownHundredths = 150;
    constexpr uint32_t DayHundredths = 24u * 60 * 60 * 100;
    SetColor(Red);
    OutTextXY(DoorX(210), DoorY(70), why);
    const uint32_t start = HundredthsOfDay();
    for (;;) {
        const uint32_t now = HundredthsOfDay();
        // Across midnight the time of day starts again from 0.
        if ((now + DayHundredths - start) % DayHundredths >= ShownHundredths)
            return;
        IdleWait();
    }
}

} // namespace

bool CdSearchAbandoned() { return abandonedByKey; }

bool FindLargeCdFile(SearchRec &found) {
    abandonedByKey = false;
    OutTextXY(DoorX(210), DoorY(40), "Looking for file >2MB in " + CdRoot());
    FindFirst(CdRoot() + "*.*", Archive, found);
    if (RunTime.DosError != 0) {
        GiveUpSearch("Drive not ready or no files");
        return false;
    }
    while (found.Size < LargeFileSize) {
        StopIfAsked(); // Esc stops the test; any other key abandons the search
        if (KeyPressed()) {
            TakeWaitingKey(); // it was typed to stop the search, not to answer the results door
            abandonedByKey = true;
            return false;
        }
        FindNext(found);
        if (RunTime.DosError != 0) {
            GiveUpSearch("No file of 2 MB or more");
            return false;
        }
    }
    App.CdFileBytes = found.Size; // the history's file size
    SetColor(White);
    OutTextXY(DoorX(210), DoorY(70), "Found file " + found.Name + " ...Testing...");
    return true;
}

void CdSequentialTest() {
    MeasuringSlot(BlockReads.Slot); // a stop in the search stops this figure
    SearchRec found;
    if (!FindLargeCdFile(found))
        return;
    const uint16_t blockSize = BlockSizeOf(found.Size);
    // What 1000 full blocks request, or the file a smaller block divides.
    const uint32_t bytes =
        found.Size < LargestBlockedSize ? uint32_t(found.Size) : CdReads * uint32_t(IoBlockSize);
    const uint32_t requested = CdReads * uint32_t(blockSize);
    const uint32_t fileBytes = uint32_t(found.Size);
    const PhaseProgress phase(BlockReads.Slot, DeliverableBytes(blockSize, CdReads, fileBytes));
    // A file that shrank since it was found ends the reads as a read error.
    const uint32_t delivered = ReadBlocks(CdRoot() + found.Name, blockSize, CdReads, fileBytes);
    // Read after ReadBlocks returns: the phase also covers giving the block back and the close.
    const Real t = ReadStopwatch();
    KeepSeqResult(1, ReadFigure(bytes, requested, delivered, t));
    KeepSeqResult(2, 0);
    KeepSeqResult(3, 0);
}

void CdRandomTest() {
    MeasuringSlot(RandomReadPhase.Slot);
    SearchRec found;
    if (!FindLargeCdFile(found))
        return;
    KeepRandResult(RandomReadTest(CdRoot() + found.Name, RandomMargin, found.Size / 4));
}

std::vector<PlannedPhase> CdSequentialPhases() {
    // Once a run has found its file, the reads' bytes and requests are known.
    if (App.CdFileBytes <= 0)
        return {BlockReads};
    const uint16_t blockSize = BlockSizeOf(App.CdFileBytes);
    return {{BlockReads.Slot, DeliverableBytes(blockSize, CdReads, uint32_t(App.CdFileBytes)),
             blockSize, CdReads}};
}

std::vector<PlannedPhase> CdRandomPhases() { return {RandomReadPhase}; }
