// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Seeding the offset streams.
#include "bench/device/job_plan.h"

namespace device {

namespace {

// splitmix64, the usual way to spread a small seed over xoshiro's 256 bits of state.
uint64_t SplitMix(uint64_t &state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

OffsetStream::OffsetStream(const Job &job, uint64_t fileBytes, uint32_t seed, uint32_t stream,
                           uint32_t streams)
    : random_(job.Access == Pattern::Random), blockBytes_(job.BlockBytes) {
    blocks_ = fileBytes / blockBytes_;
    if (blocks_ == 0)
        blocks_ = 1;
    if (streams == 0)
        streams = 1;
    step_ = streams % blocks_;
    index_ = stream % blocks_;
    uint64_t mixer = (uint64_t(seed) << 32) | stream;
    for (uint64_t &word : state_)
        word = SplitMix(mixer);
}

} // namespace device
