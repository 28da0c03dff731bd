// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The disk tests' shared pieces: transfer block, file guard, the partial file after a full disk,
// full writes, block reads, random reads, a phase's progress area and its stop.
#include "bench/transfer.h"

#include <algorithm>

#include "appstate/app_state.h"
#include "bench/stopwatch.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/core/random.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/access_hint.h"

TransferBlock::TransferBlock(Where where)
    : previous_(App.IoBuffer), block_(static_cast<uint8_t *>(GetMem(IoBlockSize, where))) {
    // The switch comes after both initialisers, so previous_ already holds the old pointer. Blocks
    // that overlap must be released newest first, or IoBuffer ends up on the wrong one.
    App.IoBuffer = block_;
}

TransferBlock::~TransferBlock() { Release(); }

void TransferBlock::Release() {
    // Both the test's own call and the destructor come here. The null block_ makes the second call
    // do nothing, so the memory is not freed twice and a later IoBuffer is not overwritten.
    if (!block_)
        return;
    FreeMem(block_, IoBlockSize);
    block_ = nullptr;
    App.IoBuffer = previous_;
}

OpenFileGuard::~OpenFileGuard() {
    if (file_.Handle < 0)
        return;
    // A destructor is noexcept by default: an error leaving it would end the program through
    // std::terminate.
    try {
        Close(file_);
    } catch (const RunTimeError &) {
        // Only while a failure unwinds the test: that first error is the one reported.
    }
}

void RemoveAfterDiskFull(File &file, RunTimeError &error) {
    // Any other error keeps its note and leaves the file in place. WritePhase passes the exception
    // it caught by reference, so a note set here travels on with its bare throw.
    if (error.Code != DosErrorCode::DiskWriteError)
        return;
    const std::string name(file.Name.View());
    switch (RemoveCreatedFile(file)) {
    case Removal::Removed:
        error.Note = "The partial file " + name + " was removed.";
        break;
    case Removal::Replaced:
        error.Note = "Nothing was removed: " + name + " is no longer the partial file.";
        break;
    case Removal::Gone:
    case Removal::Failed:
        error.Note = "The partial file " + name + " could not be removed.";
        break;
    }
}

namespace {
// Set when a phase begins and kept after it ends, so a stop reports the slot set last.
uint16_t measuringSlot = 0;
} // namespace

void MeasuringSlot(uint16_t slot) { measuringSlot = slot; }

void StopTest() { throw TestStopped{measuringSlot}; }

int16_t DoorX(int16_t offset) { return int16_t(App.DoorRect.X + offset); }
int16_t DoorY(int16_t offset) { return int16_t(App.DoorRect.Y + offset); }

progress::Area DoorProgressArea() {
    // Below the second progress line (Y + 70), inside the menu rectangle's left and right edges.
    const DoorRectangle &door = App.DoorRect;
    // The menu's left edge lies a third of the way into the door: with X 100 and Width 300 it is
    // 200, which puts the area from 210 to 380.
    const int menuLeft = door.X + int(unsigned(door.Width) / 3);
    progress::Area area;
    area.Left = int16_t(menuLeft + 10);
    area.Right = int16_t(door.X + door.Width - 20);
    area.Top = int16_t(door.Y + 100);
    area.Bottom = int16_t(door.Y + 140);
    area.Bar = Blue;
    area.Background = LightGray;
    area.Text = Magenta;
    return area;
}

void WriteAll(File &file, const void *buffer, uint16_t count, Where where) {
    uint16_t result = 0;
    BlockWrite(file, buffer, count, result, where);
    if (result < count)
        RaiseFileError(DosErrorCode::DiskWriteError, file, "write", where);
}

uint32_t ReadBlocks(std::string_view path, uint16_t blockSize, uint16_t count, uint32_t fileBytes) {
    TransferBlock block;
    File file;
    OpenFileGuard guard(file);
    Assign(file, path);
    Reset(file, 1);
    // Record size 1 makes this a byte offset.
    Seek(file, 1);
    uint32_t delivered = 0;
    StartStopwatch();
    // A short read does not end the loop: all count requests are made, and delivered sums what
    // arrived.
    for (uint16_t i = 0; i < count; ++i) {
        StopIfAsked();
        uint16_t result = 0;
        BlockRead(file, App.IoBuffer, blockSize, result);
        progress::Count(result);
        delivered += result;
    }
    ReadStopwatch();
    // Tested once the clock has been read, so it costs the figure nothing. On a raise the guard
    // closes the file before the block is given back.
    if (delivered < DeliverableBytes(blockSize, count, fileBytes))
        RaiseFileError(DosErrorCode::DiskReadError, file, "read");
    block.Release();
    Close(file);
    return delivered;
}

uint32_t DeliverableBytes(uint16_t blockSize, uint16_t count, uint32_t fileBytes) {
    // The cast keeps the product out of signed int, which 65535 * 65535 would overflow. The test
    // for 0 keeps an empty file from wrapping round to 4294967295.
    return std::min(uint32_t(count) * blockSize, fileBytes > 0 ? fileBytes - 1 : 0);
}

uint32_t ReadPhaseBytes(uint32_t nominal, uint32_t delivered) {
    // With nominal 1000, 999 delivered bytes count as 1000, but 998 stay 998.
    return delivered + 1 >= nominal ? nominal : delivered;
}

int64_t ReadFigure(uint32_t phaseBytes, uint32_t requested, uint32_t delivered,
                   long double seconds) {
    // With phaseBytes 2000, requested 1000 and 0.5 seconds, 999 delivered bytes give 4000, while
    // 600 give 1200.
    const uint32_t bytes =
        ReadPhaseBytes(requested, delivered) == requested ? phaseBytes : delivered;
    return bytes == 0 ? 0 : Trunc64(bytes / seconds);
}

int32_t DrawRecord(int32_t range) {
    return range > 0 ? static_cast<int32_t>(Random(static_cast<uint32_t>(range))) : 0;
}

void ReadRandomRecords(File &file, int32_t range) {
    int32_t a, b, c, d;
    for (uint16_t pass = 0; pass < RandomPasses; ++pass) {
        StopIfAsked();
        // The file must be open with record size 4. The read ends at most at record range + 2, so
        // range has to stop at least three records short of the file's last whole record.
        Seek(file, DrawRecord(range));
        Read(file, a, b, c, d);
        progress::Count(16);
    }
}

int64_t RandomReadTest(std::string_view path, int32_t margin, int32_t knownRecords) {
    Randomize();
    TransferBlock block;
    File file;
    OpenFileGuard guard(file);
    Assign(file, path);
    Reset(file, 4);
    const int32_t records = FileSize(file);
    if (records < knownRecords)
        RaiseFileError(DosErrorCode::DiskReadError, file, "read");
    AdviseRandomReads(file);
    // An empty file has no 16 bytes to read anywhere: nothing is measured.
    const bool readable = records >= 4;
    const PhaseProgress phase(RandomReadPhase.Slot, readable ? RandomReadPhase.Bytes : 0);
    StartStopwatch();
    if (readable)
        ReadRandomRecords(file, records - margin);
    // Closing comes before the clock is read, so its time is part of the figure, unlike in
    // ReadBlocks.
    Close(file);
    const Real t = ReadStopwatch();
    block.Release();
    return readable ? Round64(RandomBytes / t) : 0;
}

void KeepSeqResult(uint16_t slot, int64_t figure) {
    App.SeqResults[slot] = figure;
    // Stopwatch holds just its last reading, so the figure must be kept before another phase is
    // timed.
    App.SeqDisturbed[slot] = figure != 0 && Stopwatch.Disturbed;
    // A slot a device has no test for is kept as 0 after another phase's reading.
    App.SeqSeconds[slot] = figure != 0 ? double(Stopwatch.LastElapsed) : 0;
}

void KeepRandResult(int64_t figure) {
    App.RandResult = figure;
    App.RandDisturbed = figure != 0 && Stopwatch.Disturbed;
    App.RandSeconds = figure != 0 ? double(Stopwatch.LastElapsed) : 0;
}
