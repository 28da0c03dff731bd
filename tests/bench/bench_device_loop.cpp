// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The least a program can do for a device job: one io_uring kept full of O_DIRECT requests on an
// existing file, set up as the device tests' engine sets up its ring (file and blocks registered,
// each request submitted as soon as its slot is free), and nothing else: no latency, no progress,
// no stop. What
// the engine's own bookkeeping is measured against (bench/device/compare-fio.sh).
//
//   bench_device_loop FILE read|write seq|rand BLOCK_BYTES DEPTH SECONDS
//
// prints "bytes nanoseconds ios cpu_nanoseconds": from the first submission to the last
// completion (a write's fdatasync included), and the process's CPU time meanwhile.
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

uint64_t Clock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

[[noreturn]] void Fail(const char *what, int error) {
    std::fprintf(stderr, "bench_device_loop: %s: %s\n", what, std::strerror(error));
    std::exit(1);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s FILE read|write seq|rand BLOCK_BYTES DEPTH SECONDS\n",
                     argv[0]);
        return 2;
    }
    const bool writing = std::strcmp(argv[2], "write") == 0;
    const bool random = std::strcmp(argv[3], "rand") == 0;
    const uint32_t block = uint32_t(std::atol(argv[4]));
    const unsigned depth = unsigned(std::atoi(argv[5]));
    const uint64_t duration = uint64_t(std::atof(argv[6]) * 1e9);
    int file = open(argv[1], (writing ? O_RDWR : O_RDONLY) | O_DIRECT);
    if (file < 0)
        Fail(argv[1], errno);
    struct stat status {};
    fstat(file, &status);
    const uint64_t blocks = uint64_t(status.st_size) / block;
    if (blocks == 0 || depth == 0)
        Fail("file or depth", EINVAL);

    io_uring ring{};
    io_uring_params params{};
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN;
    if (const int result = io_uring_queue_init_params(depth, &ring, &params); result < 0)
        Fail("io_uring_queue_init_params", -result);
    uint8_t *memory = static_cast<uint8_t *>(std::aligned_alloc(4096, size_t(block) * depth));
    for (size_t i = 0; i < size_t(block) * depth; ++i)
        memory[i] = uint8_t(std::rand());
    std::vector<iovec> vectors(depth);
    for (unsigned slot = 0; slot < depth; ++slot)
        vectors[slot] = {memory + size_t(slot) * block, block};
    if (io_uring_register_files(&ring, &file, 1) != 0 ||
        io_uring_register_buffers(&ring, vectors.data(), depth) != 0)
        Fail("io_uring_register", EINVAL);
    io_uring_register_ring_fd(&ring);

    uint64_t next = 0, state = 0x9e3779b97f4a7c15ULL ^ uint64_t(Clock(CLOCK_REALTIME));
    auto issue = [&](unsigned slot) {
        uint64_t index;
        if (random) { // xorshift64*, spread over the blocks by a multiply
            state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
            index = uint64_t(
                (static_cast<unsigned __int128>(state * 0x2545F4914F6CDD1DULL) * blocks) >> 64);
        } else {
            index = next;
            next = next + 1 == blocks ? 0 : next + 1;
        }
        io_uring_sqe *sqe = io_uring_get_sqe(&ring);
        if (writing)
            io_uring_prep_write_fixed(sqe, 0, vectors[slot].iov_base, block, index * block,
                                      int(slot));
        else
            io_uring_prep_read_fixed(sqe, 0, vectors[slot].iov_base, block, index * block,
                                     int(slot));
        sqe->flags |= IOSQE_FIXED_FILE;
        sqe->user_data = slot;
    };

    const uint64_t cpuStart = Clock(CLOCK_PROCESS_CPUTIME_ID);
    const uint64_t start = Clock(CLOCK_MONOTONIC);
    for (unsigned slot = 0; slot < depth; ++slot)
        issue(slot);
    io_uring_submit(&ring);
    unsigned inFlight = depth;
    uint64_t bytes = 0, ios = 0, now = start;
    bool refill = true;
    std::vector<io_uring_cqe *> batch(depth);
    while (inFlight > 0) {
        if (io_uring_cq_ready(&ring) == 0) {
            const int waited = io_uring_submit_and_wait(&ring, 1);
            if (waited < 0 && waited != -EINTR)
                Fail("io_uring_submit_and_wait", -waited);
        }
        const unsigned ready = io_uring_peek_batch_cqe(&ring, batch.data(), depth);
        now = Clock(CLOCK_MONOTONIC);
        refill = refill && now - start < duration;
        for (unsigned i = 0; i < ready; ++i) {
            if (batch[i]->res != int(block))
                Fail("request", batch[i]->res < 0 ? -batch[i]->res : EIO);
            bytes += block;
            ++ios;
            if (refill) {
                issue(unsigned(batch[i]->user_data));
                io_uring_submit(&ring); // each request to the device at once, as the engine does
            } else {
                --inFlight;
            }
        }
        io_uring_cq_advance(&ring, ready);
    }
    if (writing) {
        fdatasync(file);
        now = Clock(CLOCK_MONOTONIC);
    }
    const uint64_t cpu = Clock(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    std::printf("%llu %llu %llu %llu\n", (unsigned long long)bytes,
                (unsigned long long)(now - start), (unsigned long long)ios,
                (unsigned long long)cpu);
    io_uring_queue_exit(&ring);
    close(file);
    std::free(memory);
    return 0;
}
