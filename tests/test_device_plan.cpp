// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The jobs' plans: every offset a whole block inside the file; sequential streams in file order
// from 0, wrapping at the end, and interleaved between threads; random streams the same for the
// same seed, spread evenly over the file, different for another seed or thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <vector>

#include "bench/device/job_plan.h"

namespace {

using device::Job;
using device::Jobs;
using device::OffsetStream;

constexpr uint64_t MiB = 1 << 20;

std::vector<uint64_t> Offsets(const Job &job, uint64_t fileBytes, uint32_t seed, std::size_t count,
                              uint32_t stream = 0, uint32_t streams = 1) {
    OffsetStream offsets(job, fileBytes, seed, stream, streams);
    std::vector<uint64_t> result(count);
    for (uint64_t &offset : result)
        offset = offsets.Next();
    return result;
}

struct PlanCase {
    std::size_t JobIndex;
    uint64_t FileBytes;
};

std::ostream &operator<<(std::ostream &out, const PlanCase &plan) {
    return out << Jobs[plan.JobIndex].Label << " on " << plan.FileBytes;
}

class EveryJob : public testing::TestWithParam<PlanCase> {};

TEST_P(EveryJob, OffsetsAreWholeBlocksInsideTheFile) {
    const Job &job = Jobs[GetParam().JobIndex];
    const uint64_t fileBytes = GetParam().FileBytes;
    for (const uint64_t offset : Offsets(job, fileBytes, 7, 20000)) {
        ASSERT_EQ(offset % job.BlockBytes, 0u) << offset;
        ASSERT_LE(offset + job.BlockBytes, fileBytes) << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, EveryJob,
                         testing::Values(PlanCase{0, 16 * MiB}, PlanCase{3, 16 * MiB + 4096},
                                         PlanCase{4, 16 * MiB}, PlanCase{5, 17 * MiB - 1},
                                         PlanCase{6, 64ull << 30}, PlanCase{1, 64ull << 30}));

TEST(SequentialPlan, GoesInFileOrderFromZeroAndWraps) {
    const Job &job = Jobs[0];
    const std::vector<uint64_t> offsets = Offsets(job, 16 * MiB, 0, 40);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(offsets[i], (i % 16) * MiB) << i;
}

TEST(SequentialPlan, ThreadsShareTheFileOrderBetweenThem) {
    const Job &job = Jobs[2];
    // Three streams of a 16-block file: stream k takes k, k + 3, ... and wraps as the file does.
    for (uint32_t stream = 0; stream < 3; ++stream) {
        const std::vector<uint64_t> offsets = Offsets(job, 16 * MiB, 0, 12, stream, 3);
        for (std::size_t i = 0; i < offsets.size(); ++i)
            EXPECT_EQ(offsets[i], ((stream + 3 * i) % 16) * MiB) << stream << " " << i;
    }
}

TEST(RandomPlan, TheSameSeedGivesTheSameOffsetsAndAnotherOthers) {
    const Job &job = Jobs[4];
    const auto first = Offsets(job, 1024 * MiB, 12345, 1000);
    EXPECT_EQ(first, Offsets(job, 1024 * MiB, 12345, 1000));
    EXPECT_NE(first, Offsets(job, 1024 * MiB, 12346, 1000));
    EXPECT_NE(first, Offsets(job, 1024 * MiB, 12345, 1000, 1, 32));
}

TEST(RandomPlan, SpreadsEvenlyOverTheWholeFile) {
    const Job &job = Jobs[6];
    constexpr uint64_t fileBytes = 256 * 4096; // 256 blocks
    constexpr std::size_t draws = 256 * 400;
    std::vector<std::size_t> hits(256);
    for (const uint64_t offset : Offsets(job, fileBytes, 99, draws))
        ++hits[offset / 4096];
    // 400 expected per block; with a seeded generator this is a fixed draw, and a fair one lies
    // far inside these bounds (five standard deviations are 100).
    for (std::size_t block = 0; block < hits.size(); ++block) {
        EXPECT_GT(hits[block], 250u) << block;
        EXPECT_LT(hits[block], 550u) << block;
    }
}

TEST(JobTable, RunsEveryReadBeforeAnyWrite) {
    std::set<uint8_t> seen;
    bool writing = false;
    for (const uint8_t index : device::RunOrder) {
        const bool write = Jobs[index].Direction == device::Operation::Write;
        EXPECT_FALSE(writing && !write) << Jobs[index].Label;
        writing = writing || write;
        seen.insert(index);
    }
    EXPECT_EQ(seen.size(), Jobs.size());
}

} // namespace
