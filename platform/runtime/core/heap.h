// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Heap blocks under a limit, as the old machine's heap had one.
#pragma once

#include <cstdint>
#include <source_location>

// GetMem raises run-time error 203 when the block cannot be had.
void *GetMem(uint32_t size, std::source_location where = std::source_location::current());
void FreeMem(void *block, uint32_t size);
uint32_t HeapUsed();               // bytes in blocks now given out
void SetHeapLimit(uint32_t bytes); // total the heap can give out (default 512 KiB)

// No block given out, the default limit: for the machine's reset (tests start each case from a
// fresh machine).
void ResetHeap();
