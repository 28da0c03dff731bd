// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The run-time services other than files: random numbers, heap, decimal text. What the machine
// serves (clock, keyboard, speaker, interrupts) is in platform/machine/services.h.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "platform/runtime/core/run_time.h"

// Pseudo-random numbers, one generator for all draws (RunTime.RandSeed), from a fixed start-up
// state.
// 0 to range - 1, uniform over the whole 32-bit range of range; 0 when range is 0.
uint32_t Random(uint32_t range);

// Heap blocks. GetMem raises run-time error 203 when the block cannot be had.
void *GetMem(uint32_t size, std::source_location where = std::source_location::current());
void FreeMem(void *block, uint32_t size);
uint32_t HeapUsed();               // bytes in blocks now given out
void SetHeapLimit(uint32_t bytes); // total the heap can give out (default 512 KiB)

// Decimal text of a 32-bit integer, no leading spaces.
std::string Str(int32_t value);
std::string Str(int64_t value);

// --- For the machine's reset (tests start each case from a fresh machine) ---
void ResetHeap();   // no block given out, default limit
void ResetRandom(); // the fixed start-up state
