// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Heap blocks under a limit, as the old machine's heap had one; every block is accounted for.
#include "platform/runtime/core/heap.h"

#include <cstdlib>
#include <unordered_map>

#include "platform/runtime/errors/run_error.h"

namespace {

constexpr uint32_t DefaultHeapLimit = 512 * 1024;

struct Heap {
    uint32_t Limit = DefaultHeapLimit;
    uint32_t Used = 0;
    std::unordered_map<void *, uint32_t> Blocks; // block -> size asked for
};

Heap &TheHeap() {
    static Heap heap;
    return heap;
}

} // namespace

void *GetMem(uint32_t size, std::source_location where) {
    Heap &heap = TheHeap();
    // Used may exceed a limit lowered after blocks were given out: no subtraction that wraps.
    if (heap.Used > heap.Limit || size > heap.Limit - heap.Used)
        RaiseRunError(DosErrorCode::HeapOverflow, where);
    // Zero-filled, so whatever a test writes from an unfilled block is no leftover memory.
    void *block = std::calloc(size == 0 ? 1 : size, 1);
    if (!block)
        RaiseRunError(DosErrorCode::HeapOverflow, where);
    heap.Blocks.emplace(block, size);
    heap.Used += size;
    return block;
}

void FreeMem(void *block, uint32_t size) {
    if (!block)
        return;
    Heap &heap = TheHeap();
    const auto found = heap.Blocks.find(block);
    // A block the heap never gave out, or with another size than it was given.
    if (found == heap.Blocks.end() || found->second != size)
        RaiseRunError(DosErrorCode::InvalidPointerOperation);
    heap.Used -= size;
    heap.Blocks.erase(found);
    std::free(block);
}

uint32_t HeapUsed() { return TheHeap().Used; }

void SetHeapLimit(uint32_t bytes) { TheHeap().Limit = bytes; }

void ResetHeap() {
    Heap &heap = TheHeap();
    for (const auto &[block, size] : heap.Blocks)
        std::free(block);
    heap.Blocks.clear();
    heap.Used = 0;
    heap.Limit = DefaultHeapLimit;
}
