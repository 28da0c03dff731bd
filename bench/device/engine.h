// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The I/O engines, fio's way: each one file with one ops struct (its name and how it sets up for
// a job), registered once in Engines. An engine runs a job's passes on an open file: it keeps the
// job's requests in flight, times each from its submission to its completion, and stops at the
// pass's end, at a request limit or when asked, with every request in flight reaped.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "bench/device/clocks.h"
#include "bench/device/job_plan.h"
#include "bench/device/latency_histogram.h"

namespace device {

struct PassRequest {
    uint64_t FileBytes = 0;
    uint32_t Seed = 0;
    // The pass ends once this long has gone since its first submission (0: no time limit) ...
    uint64_t DurationNanoseconds = 0;
    // ... or once this many requests were submitted (0: no limit; sequential jobs only).
    uint64_t RequestLimit = 0;
    // A write pass's fdatasync, inside its time.
    bool SyncAtEnd = false;
    // Buffered reads: each request's pages dropped once it completes, so that no later request
    // of the pass finds them cached (a sequential pass that wraps, random offsets that repeat).
    bool DropEachRead = false;
    const std::atomic<bool> *Stop = nullptr;
    // Bytes completed so far, added to after each batch of completions (for progress; may be null).
    std::atomic<uint64_t> *Moved = nullptr;
};

struct PassOutcome {
    uint64_t Bytes = 0, Ios = 0;
    uint64_t Nanoseconds = 0;    // from the first submission to the last completion
    uint64_t CpuNanoseconds = 0; // used by the engine's threads meanwhile
    bool Stopped = false;        // the stop flag ended it before its time
    int Error = 0;               // errno of the first request that failed
    bool Short = false;          // a request moved less than its block
    LatencyHistogram Latency;
};

// One job's engine on one open file: its buffers, and its ring or threads.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    // The outcome comes in cleared.
    virtual void RunPass(const PassRequest &request, PassOutcome &outcome) = 0;
};

struct EngineOps {
    std::string_view Name;
    // Sets up for job on the open file handle; null with error (an errno) when this engine
    // cannot run here.
    std::unique_ptr<JobRunner> (*Start)(int handle, const Job &job, int &error);
};

extern const EngineOps UringEngine;   // engine_uring.cpp
extern const EngineOps ThreadsEngine; // engine_threads.cpp
// Every engine, the one to try first first.
extern const EngineOps *const Engines[2];

// What both engines share: the job's blocks, one per request in flight, 4096-aligned for direct
// I/O, filled with incompressible bytes.
class RequestBuffers {
public:
    RequestBuffers(uint32_t blockBytes, uint16_t count);
    uint8_t *Block(uint16_t index) const { return memory_.get() + std::size_t(index) * block_; }
    uint32_t BlockBytes() const { return block_; }

private:
    struct Free {
        void operator()(uint8_t *memory) const;
    };
    std::unique_ptr<uint8_t, Free> memory_;
    uint32_t block_;
};

// Before a block is written at offset as the serial-th write of its thread: the first 8 bytes of
// each of its 4 KiB pages made unlike any page written before, so that a drive that keeps equal
// pages once still stores every one of them.
inline void Stamp(uint8_t *block, uint32_t blockBytes, uint64_t offset, uint64_t serial) {
    for (uint32_t page = 0; page < blockBytes; page += 4096) {
        const uint64_t mark = (offset + page) ^ (serial << 40);
        std::memcpy(block + page, &mark, sizeof mark);
    }
}

// Fills bytes with the output of a generator seeded by seed: what no drive can compress.
void FillIncompressible(std::span<uint8_t> bytes, uint64_t seed);

} // namespace device
