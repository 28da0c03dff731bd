// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The eight device jobs, in the order their figures are shown, and where each request of a pass
// goes: 1 MiB blocks in file order from offset 0, wrapping at the end, or 4 KiB blocks at uniformly
// random aligned offsets over the whole file, drawn from a seeded generator.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace device {

enum class Pattern : uint8_t { Sequential, Random };
enum class Operation : uint8_t { Read, Write };

struct Job {
    std::string_view Label;
    Pattern Access;
    Operation Direction;
    uint32_t BlockBytes;
    uint16_t QueueDepth; // requests in flight
};

inline constexpr uint32_t SequentialBlockBytes = 1 << 20;
inline constexpr uint32_t RandomBlockBytes = 4096;

// The figures' order, as the peers show them.
inline constexpr std::array<Job, 8> Jobs = {{
    {"SEQ1M Q8T1 Read", Pattern::Sequential, Operation::Read, SequentialBlockBytes, 8},
    {"SEQ1M Q8T1 Write", Pattern::Sequential, Operation::Write, SequentialBlockBytes, 8},
    {"SEQ1M Q1T1 Read", Pattern::Sequential, Operation::Read, SequentialBlockBytes, 1},
    {"SEQ1M Q1T1 Write", Pattern::Sequential, Operation::Write, SequentialBlockBytes, 1},
    {"RND4K Q32T1 Read", Pattern::Random, Operation::Read, RandomBlockBytes, 32},
    {"RND4K Q32T1 Write", Pattern::Random, Operation::Write, RandomBlockBytes, 32},
    {"RND4K Q1T1 Read", Pattern::Random, Operation::Read, RandomBlockBytes, 1},
    {"RND4K Q1T1 Write", Pattern::Random, Operation::Write, RandomBlockBytes, 1},
}};

// The order they run in, as indices into Jobs: every read first, on the file as it was written
// whole, then the writes.
inline constexpr std::array<uint8_t, 8> RunOrder = {0, 2, 4, 6, 1, 3, 5, 7};

// The offsets of one pass's requests, each a whole block inside a file of fileBytes (at least one
// block). A pass served by several threads gives each its own stream: stream k of n takes the
// sequential blocks k, k + n, k + 2n ..., or draws from a generator of its own; the same seed
// gives the same offsets.
class OffsetStream {
public:
    OffsetStream(const Job &job, uint64_t fileBytes, uint32_t seed, uint32_t stream = 0,
                 uint32_t streams = 1);

    uint64_t Next() {
        if (random_)
            return uint64_t((static_cast<unsigned __int128>(Draw()) * blocks_) >> 64) * blockBytes_;
        const uint64_t offset = index_ * blockBytes_;
        index_ += step_;
        while (index_ >= blocks_)
            index_ -= blocks_;
        return offset;
    }

private:
    // xoshiro256**: fast, and its 64 bits spread evenly over any number of blocks by a multiply.
    uint64_t Draw() {
        const uint64_t result = Rotate(state_[1] * 5, 7) * 9;
        const uint64_t shifted = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= shifted;
        state_[3] = Rotate(state_[3], 45);
        return result;
    }
    static uint64_t Rotate(uint64_t value, int bits) {
        return (value << bits) | (value >> (64 - bits));
    }

    bool random_;
    uint64_t blocks_, blockBytes_;
    uint64_t index_ = 0, step_ = 1;
    uint64_t state_[4] = {};
};

} // namespace device
