// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The threads engine, for where io_uring cannot be set up (a kernel without it, a seccomp filter,
// kernel.io_uring_disabled): one thread per request in flight, each with its own block, offset
// stream and histogram, doing pread or pwrite one request at a time. A thread reads the clock
// once per request: the end of one request is the start of the next.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <latch>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/device/engine.h"

namespace device {

namespace {

const std::atomic<bool> neverStop{false};

struct Worker {
    LatencyHistogram Latency;
    uint64_t Bytes = 0, Ios = 0, First = 0, Last = 0, Cpu = 0;
    int Error = 0;
    bool Short = false, Stopped = false;
};

class ThreadsRunner final : public JobRunner {
public:
    ThreadsRunner(int handle, const Job &job)
        : job_(job), handle_(handle), buffers_(job.BlockBytes, job.QueueDepth),
          workers_(job.QueueDepth) {}

    void RunPass(const PassRequest &request, PassOutcome &outcome) override;

private:
    void Work(uint16_t index, const PassRequest &request, const std::latch &go,
              const uint64_t &deadline);

    const Job &job_;
    int handle_;
    RequestBuffers buffers_;
    std::vector<Worker> workers_;
    std::atomic<bool> failed_{false}; // one thread's failure ends the others' requests
};

void ThreadsRunner::Work(uint16_t index, const PassRequest &request, const std::latch &go,
                         const uint64_t &deadline) {
    Worker &worker = workers_[index];
    const std::atomic<bool> &stop = request.Stop ? *request.Stop : neverStop;
    const uint16_t threads = job_.QueueDepth;
    OffsetStream offsets(job_, request.FileBytes, request.Seed, index, threads);
    // This thread's share of a request limit: the stream's blocks below it.
    uint64_t quota = UINT64_MAX;
    if (request.RequestLimit != 0)
        quota = request.RequestLimit > index
                    ? (request.RequestLimit - index + threads - 1) / threads
                    : 0;
    uint8_t *block = buffers_.Block(index);
    const uint32_t bytes = job_.BlockBytes;
    const bool reading = job_.Direction == Operation::Read;
    uint64_t serial = 0;

    go.wait();
    const uint64_t cpuStart = ThreadCpuNanoseconds();
    uint64_t now = MonotonicNanoseconds();
    worker.First = now;
    for (; quota > 0; --quota) {
        if (now >= deadline || failed_.load(std::memory_order_relaxed))
            break;
        if (stop.load(std::memory_order_relaxed)) {
            worker.Stopped = true;
            break;
        }
        const uint64_t offset = offsets.Next();
        if (!reading)
            Stamp(block, bytes, offset, ++serial);
        ssize_t done = 0;
        do {
            done = reading ? pread(handle_, block, bytes, off_t(offset))
                           : pwrite(handle_, block, bytes, off_t(offset));
        } while (done < 0 && errno == EINTR);
        const uint64_t completed = MonotonicNanoseconds();
        worker.Latency.Record(completed - now);
        now = completed;
        if (done != ssize_t(bytes)) {
            worker.Error = done < 0 ? errno : 0;
            worker.Short = done >= 0;
            failed_.store(true, std::memory_order_relaxed);
            break;
        }
        worker.Bytes += bytes;
        ++worker.Ios;
        if (request.DropEachRead)
            posix_fadvise(handle_, off_t(offset), bytes, POSIX_FADV_DONTNEED);
        if (request.Moved)
            request.Moved->fetch_add(bytes, std::memory_order_relaxed);
    }
    worker.Last = now;
    worker.Cpu = ThreadCpuNanoseconds() - cpuStart;
}

void ThreadsRunner::RunPass(const PassRequest &request, PassOutcome &outcome) {
    for (Worker &worker : workers_)
        worker = Worker{};
    failed_.store(false);
    std::latch go(1);
    uint64_t deadline = UINT64_MAX;
    std::vector<std::thread> threads;
    threads.reserve(job_.QueueDepth);
    for (uint16_t index = 0; index < job_.QueueDepth; ++index)
        threads.emplace_back(
            [this, index, &request, &go, &deadline] { Work(index, request, go, deadline); });
    // Every thread is ready to go before the pass's time starts.
    if (request.DurationNanoseconds)
        deadline = MonotonicNanoseconds() + request.DurationNanoseconds;
    go.count_down();
    for (std::thread &thread : threads)
        thread.join();

    uint64_t first = UINT64_MAX, last = 0;
    for (const Worker &worker : workers_) {
        first = std::min(first, worker.First);
        last = std::max(last, worker.Last);
        outcome.Latency.Merge(worker.Latency);
        outcome.Bytes += worker.Bytes;
        outcome.Ios += worker.Ios;
        outcome.CpuNanoseconds += worker.Cpu;
        outcome.Stopped = outcome.Stopped || worker.Stopped;
        outcome.Short = outcome.Short || worker.Short;
        if (outcome.Error == 0)
            outcome.Error = worker.Error;
    }
    if (request.SyncAtEnd && outcome.Error == 0 && !outcome.Short && !outcome.Stopped) {
        if (fdatasync(handle_) != 0)
            outcome.Error = errno;
        last = MonotonicNanoseconds();
    }
    outcome.Nanoseconds = last > first ? last - first : 0;
}

std::unique_ptr<JobRunner> StartThreads(int handle, const Job &job, int &error) {
    error = 0;
    return std::make_unique<ThreadsRunner>(handle, job);
}

} // namespace

const EngineOps ThreadsEngine = {"threads", StartThreads};

} // namespace device
