// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the engines share: the requests' aligned blocks and their incompressible bytes.
#include "bench/device/engine.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

namespace device {

const EngineOps *const Engines[2] = {&UringEngine, &ThreadsEngine};

void RequestBuffers::Free::operator()(uint8_t *memory) const { std::free(memory); }

RequestBuffers::RequestBuffers(uint32_t blockBytes, uint16_t count) : block_(blockBytes) {
    // 4096: every device's logical block divides it, as direct I/O asks of a buffer's address.
    const std::size_t bytes = std::size_t(blockBytes) * count;
    memory_.reset(static_cast<uint8_t *>(std::aligned_alloc(4096, bytes)));
    if (!memory_)
        throw std::bad_alloc();
    FillIncompressible({memory_.get(), bytes}, std::random_device()());
}

void FillIncompressible(std::span<uint8_t> bytes, uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        const uint64_t word = generator();
        std::memcpy(bytes.data() + at, &word, sizeof word);
    }
    for (; at < bytes.size(); ++at)
        bytes[at] = uint8_t(generator());
}

} // namespace device
