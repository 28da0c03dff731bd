// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The io_uring engine (liburing): one ring per job, as deep as the job's queue, with the file and
// the blocks registered once, so a request costs the kernel no file lookup and no page pinning.
// The loop: wait (only when no completion is there) for a batch of completions, read the clock
// once and time the batch's requests at it, and replace each completed request at once with one
// io_uring_enter, stamped with the clock read after the one before; nothing else runs between
// two batches but the bookkeeping of the requests themselves.
#include <liburing.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "bench/device/engine.h"
#include "bench/device/host_calls.h"

namespace device {

namespace {

// Only this thread submits, and completions are posted when it enters the kernel (which it does
// for every request), with no interrupt to tell it: the kernel then does the least per request.
// Kernels before 6.0 refuse the first flag, before 5.19 the second.
int SetUpRing(unsigned entries, io_uring &ring) {
    constexpr unsigned FlagSets[] = {IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN,
                                     IORING_SETUP_COOP_TASKRUN, 0};
    int result = -EINVAL;
    for (const unsigned flags : FlagSets) {
        io_uring_params params{};
        params.flags = flags;
        result = Host().SetUpRing(entries, &ring, &params);
        if (result != -EINVAL)
            break;
    }
    return result;
}

const std::atomic<bool> neverStop{false};

class UringRunner final : public JobRunner {
public:
    UringRunner(int handle, const Job &job)
        : job_(job), handle_(handle), buffers_(job.BlockBytes, job.QueueDepth),
          submittedAt_(job.QueueDepth), offsetOf_(job.QueueDepth), completions_(job.QueueDepth) {}
    ~UringRunner() override {
        if (ready_)
            io_uring_queue_exit(&ring_);
    }
    UringRunner(const UringRunner &) = delete;
    UringRunner &operator=(const UringRunner &) = delete;

    // 0, or the errno that keeps a ring from being set up here.
    int SetUp() {
        if (const int result = SetUpRing(job_.QueueDepth, ring_); result < 0)
            return -result;
        ready_ = true;
        // Each of these only saves work: without it (an old kernel, a low locked-memory limit)
        // the requests name the descriptor and map the blocks each time.
        fixedFile_ = io_uring_register_files(&ring_, &handle_, 1) == 0;
        std::vector<iovec> blocks(job_.QueueDepth);
        for (uint16_t slot = 0; slot < job_.QueueDepth; ++slot)
            blocks[slot] = {buffers_.Block(slot), job_.BlockBytes};
        fixedBuffers_ =
            io_uring_register_buffers(&ring_, blocks.data(), unsigned(blocks.size())) == 0;
        io_uring_register_ring_fd(&ring_);
        return 0;
    }

    void RunPass(const PassRequest &request, PassOutcome &outcome) override;

private:
    void Issue(uint16_t slot, uint64_t offset, uint64_t now) {
        io_uring_sqe *sqe = io_uring_get_sqe(&ring_); // one per slot, and the ring has a slot's
        uint8_t *block = buffers_.Block(slot);
        const int file = fixedFile_ ? 0 : handle_;
        const uint32_t bytes = job_.BlockBytes;
        if (job_.Direction == Operation::Read) {
            if (fixedBuffers_)
                io_uring_prep_read_fixed(sqe, file, block, bytes, offset, slot);
            else
                io_uring_prep_read(sqe, file, block, bytes, offset);
        } else {
            Stamp(block, bytes, offset, ++serial_);
            if (fixedBuffers_)
                io_uring_prep_write_fixed(sqe, file, block, bytes, offset, slot);
            else
                io_uring_prep_write(sqe, file, block, bytes, offset);
        }
        if (fixedFile_)
            sqe->flags |= IOSQE_FIXED_FILE;
        sqe->user_data = slot;
        submittedAt_[slot] = now;
        offsetOf_[slot] = offset;
    }

    const Job &job_;
    int handle_;
    RequestBuffers buffers_;
    std::vector<uint64_t> submittedAt_; // per slot: the clock reading of its request's submission
    std::vector<uint64_t> offsetOf_;    // per slot: its request's offset
    std::vector<io_uring_cqe *> completions_; // one batch's
    io_uring ring_{};
    bool ready_ = false, fixedFile_ = false, fixedBuffers_ = false;
    uint64_t serial_ = 0;
};

void UringRunner::RunPass(const PassRequest &request, PassOutcome &outcome) {
    const std::atomic<bool> &stop = request.Stop ? *request.Stop : neverStop;
    OffsetStream offsets(job_, request.FileBytes, request.Seed);
    const uint64_t limit = request.RequestLimit;
    const uint32_t blockBytes = job_.BlockBytes;
    uint64_t issued = 0;
    unsigned inFlight = 0;
    bool refill = true;
    auto mayIssue = [&] { return refill && (limit == 0 || issued < limit); };

    const uint64_t cpuStart = ThreadCpuNanoseconds();
    const uint64_t start = MonotonicNanoseconds();
    const uint64_t deadline =
        request.DurationNanoseconds ? start + request.DurationNanoseconds : UINT64_MAX;
    for (uint16_t slot = 0; slot < job_.QueueDepth && mayIssue(); ++slot, ++issued, ++inFlight)
        Issue(slot, offsets.Next(), start);
    io_uring_submit(&ring_);

    uint64_t now = start;
    while (inFlight > 0) {
        if (io_uring_cq_ready(&ring_) == 0) {
            const int waited = io_uring_submit_and_wait(&ring_, 1);
            if (waited < 0 && waited != -EINTR && waited != -EAGAIN && waited != -EBUSY) {
                outcome.Error = -waited; // the ring itself failed: what is in flight goes with it
                break;
            }
        }
        // The batch is what has completed by now; what completes while it is worked off belongs
        // to the next one, timed then.
        const unsigned ready =
            io_uring_peek_batch_cqe(&ring_, completions_.data(), unsigned(completions_.size()));
        now = MonotonicNanoseconds();
        if (refill && (now >= deadline || stop.load(std::memory_order_relaxed))) {
            outcome.Stopped = now < deadline || limit != 0;
            refill = false;
        }
        uint64_t moved = 0, submitted = now;
        for (unsigned i = 0; i < ready; ++i) {
            const io_uring_cqe *cqe = completions_[i];
            const auto slot = uint16_t(cqe->user_data);
            outcome.Latency.Record(now - submittedAt_[slot]);
            if (cqe->res == int(blockBytes)) [[likely]] {
                moved += blockBytes;
                ++outcome.Ios;
                if (request.DropEachRead)
                    posix_fadvise(handle_, off_t(offsetOf_[slot]), blockBytes, POSIX_FADV_DONTNEED);
            } else {
                if (cqe->res < 0 && outcome.Error == 0)
                    outcome.Error = -cqe->res;
                outcome.Short = outcome.Short || cqe->res >= 0;
                refill = false;
            }
            if (!mayIssue()) {
                --inFlight;
                continue;
            }
            // Each replacement goes to the device at once, not with the rest of the batch: a
            // drive (or a virtual one) that is handed requests in bursts serves them in bursts,
            // and its queue runs dry between them.
            Issue(slot, offsets.Next(), submitted);
            ++issued;
            io_uring_submit(&ring_);
            submitted = MonotonicNanoseconds();
        }
        io_uring_cq_advance(&ring_, ready);
        outcome.Bytes += moved;
        if (request.Moved)
            request.Moved->fetch_add(moved, std::memory_order_relaxed);
    }

    uint64_t end = now;
    if (request.SyncAtEnd && outcome.Error == 0 && !outcome.Stopped) {
        if (fdatasync(handle_) != 0)
            outcome.Error = errno;
        end = MonotonicNanoseconds();
    }
    outcome.Nanoseconds = end - start;
    outcome.CpuNanoseconds = ThreadCpuNanoseconds() - cpuStart;
}

std::unique_ptr<JobRunner> StartUring(int handle, const Job &job, int &error) {
    auto runner = std::make_unique<UringRunner>(handle, job);
    error = runner->SetUp();
    if (error != 0)
        return nullptr;
    return runner;
}

} // namespace

const EngineOps UringEngine = {"io_uring", StartUring};

} // namespace device
