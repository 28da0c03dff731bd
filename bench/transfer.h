// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What every disk test shares: its own transfer block, a file closed however the test ends, a
// write phase that leaves no partial file, writes that must move every byte, the timed block reads
// and their figure, the random reads over a range that may be empty, and a phase's progress and
// its stop by the user.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/progress.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/partial_file.h"

// A test the user stopped with Esc unwinds as a failing one does (its file closed, its block given
// back, a partial file removed) but is no run-time error: the stopped phase gives no figure and no
// error panel shows. Slot is the result slot the stopped phase was measuring: 1 to 3 for
// SeqResults, 4 for RandResult.
struct TestStopped {
    uint16_t Slot = 0;
};

// The result slot (1 to 3, or 4 for the random result) that the test measures from now on, the
// one a stop marks: set by each phase's progress, and by the CD-ROM tests' search before it.
void MeasuringSlot(uint16_t slot);

[[noreturn]] void StopTest();
// Between two block operations: one memory read, no system call, the stop only when asked.
inline void StopIfAsked() {
    if (progress::StopAsked()) [[unlikely]]
        StopTest();
}

// A point offset from the door's top left corner (DoorRect), where a test writes its progress.
int16_t DoorX(int16_t offset);
int16_t DoorY(int16_t offset);

// The open door's free area under the progress lines, inside its menu rectangle, in the door's
// colours: where the window shows a phase's bar.
progress::Area DoorProgressArea();

// A phase of a test as its plan says before the test runs: the result slot it measures (its
// progress is named as that slot's figure) and the bytes it moves, 0 when they are known only once
// it begins (the CD's file is found first). Each test's plan lies beside the test and reads the
// same counts as its phases.
struct PlannedPhase {
    uint16_t Slot = 0;
    uint64_t Bytes = 0;
    // The phase its slot's figure times: each request's bytes and how many it makes, for the
    // history's word on how a figure was measured; 0 for a phase that only prepares a file.
    uint32_t RequestBytes = 0;
    uint32_t Requests = 0;
    bool operator==(const PlannedPhase &) const = default;
};

// A phase's progress for as long as it lives: made before the phase's stopwatch starts with the
// slot it measures and its total bytes (counted with progress::Count after each block operation),
// ended however the phase ends.
class PhaseProgress {
public:
    PhaseProgress(uint16_t slot, uint64_t totalBytes) {
        MeasuringSlot(slot);
        progress::Begin(DoorProgressArea(), totalBytes, slot);
    }
    ~PhaseProgress() { progress::End(); }
    PhaseProgress(const PhaseProgress &) = delete;
    PhaseProgress &operator=(const PhaseProgress &) = delete;
};

// The test's own 65535-byte block in IoBuffer for as long as the test runs; IoBuffer gets back
// what it held before. The destructor gives the block back when a failure unwinds the test.
class TransferBlock {
public:
    TransferBlock(Where where = Where::current());
    ~TransferBlock();
    TransferBlock(const TransferBlock &) = delete;
    TransferBlock &operator=(const TransferBlock &) = delete;
    // Gives the block back now, where the test's own steps do.
    void Release();

private:
    uint8_t *previous_;
    uint8_t *block_;
};

// Closes the file if a failure leaves it open; a regular close happens in the test itself.
class OpenFileGuard {
public:
    explicit OpenFileGuard(File &file) : file_(file) {}
    ~OpenFileGuard();
    OpenFileGuard(const OpenFileGuard &) = delete;
    OpenFileGuard &operator=(const OpenFileGuard &) = delete;

private:
    File &file_;
};

// Gives back the space of a test file that the disk could not hold: after "Disk full" the file
// that Rewrite made is removed if its name still holds it, and error's note says what was done.
void RemoveAfterDiskFull(File &file, RunTimeError &error);

// A test file's write phase: Assign and Rewrite fileName with record size 1, run writes, then
// Close. While it runs, a program ended by a signal or by its window removes the partial file;
// a full disk or a stop makes the test remove it. A file written to the end stays.
template <typename Writes> void WritePhase(File &file, std::string_view fileName, Writes writes) {
    struct Watch {
        Watch() { ExpectPartialFile(); }
        ~Watch() { ForgetPartialFile(); }
    };
    bool created = false;
    try {
        OpenFileGuard guard(file);
        Assign(file, fileName);
        Watch watch; // from before the file is made: no ending can fall before it is watched
        Rewrite(file, 1);
        created = true;
        WatchPartialFile(file);
        writes();
        Close(file);
    } catch (RunTimeError &error) {
        if (created)
            RemoveAfterDiskFull(file, error); // the guard has closed it
        throw;
    } catch (const TestStopped &) {
        if (created)
            RemoveCreatedFile(file); // closed; removed only while its name still holds it
        throw;
    }
}

// BlockWrite of count records that must all be moved: a short write (the device is full) is
// run-time error 101, so it never counts into a figure.
void WriteAll(File &file, const void *buffer, uint16_t count, Where where = Where::current());

// A record number from 0 to range - 1; record 0 when the range is empty or negative (a file too
// small for the test's margin), without drawing.
int32_t DrawRecord(int32_t range);

// Reads count blocks of blockSize bytes of the file at path from byte 1 on, in the test's own
// block; only the reads are timed: the time stays in Stopwatch.LastElapsed. fileBytes is what the
// test knows the file to hold (it wrote or found it): reads that deliver less than that allows
// (all of it but byte 0, at most count blocks) met a file shortened under them, run-time error
// 100, never a figure. Returns the bytes the reads delivered.
uint32_t ReadBlocks(std::string_view path, uint16_t blockSize, uint16_t count, uint32_t fileBytes);
// What those reads can deliver from a file of fileBytes: all of it but byte 0, at most count
// blocks. The total of their progress.
uint32_t DeliverableBytes(uint16_t blockSize, uint16_t count, uint32_t fileBytes);

// The bytes a read phase's figure divides: the nominal count when all but the byte skipped at the
// start arrived, otherwise what the reads delivered (a file shorter than the phase).
uint32_t ReadPhaseBytes(uint32_t nominal, uint32_t delivered);

// A read phase's figure, Trunc(bytes / seconds): bytes is phaseBytes when the reads delivered what
// they requested (as ReadPhaseBytes counts it), otherwise what they delivered; a phase that
// delivered nothing was not measured and gives 0.
int64_t ReadFigure(uint32_t phaseBytes, uint32_t requested, uint32_t delivered,
                   long double seconds);

// 1024 passes of a seek to a random record in 0 to range - 1 and a read of four 4-byte records.
void ReadRandomRecords(File &file, int32_t range);

constexpr uint16_t RandomPasses = 1024;
constexpr int32_t RandomBytes = RandomPasses * 16;
// RandomReadTest's one phase: the random result's.
constexpr PlannedPhase RandomReadPhase{4, RandomBytes, RandomBytes / RandomPasses, RandomPasses};

// The random test on the file at path, in the test's own block: ReadRandomRecords over its size in
// 4-byte records less margin, timed from the first seek to the close (Stopwatch.LastElapsed), the
// kernel told that the reads are random. The generator is seeded first. knownRecords is the size
// the test knows the file to have: a file found shorter was shortened under the test, run-time
// error 100. Returns Round(16 384 / time), or 0 for a file with no 16 bytes to read (nothing is
// measured).
int64_t RandomReadTest(std::string_view path, int32_t margin, int32_t knownRecords);

// A phase's figure into result slot 1 to 3 or the random result, marked disturbed when the
// stopwatch's last reading found the process stopped inside the phase; a 0 (nothing measured)
// is never marked.
void KeepSeqResult(uint16_t slot, int64_t figure);
void KeepRandResult(int64_t figure);
