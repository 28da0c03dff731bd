// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hard-disk tests on drive HddLetter: a file of HddBlocks blocks written and read back in
// 64 KB and 32 KB blocks, and 1024 reads of 16 bytes at random places.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/transfer.h"

// HddLetter followed by ":\testfile.tmp".
std::string HddTestFileName();

// Creates the test file with HddBlocks blocks of blockSize bytes from byte 0. Not timed.
void HddWriteTestFile(uint16_t blockSize);

// Slot 3: Round(HddBlocks x 65 535 / write time); slot 1: Trunc(6 553 500 / time of 100 reads
// of 65 535 bytes); slot 2: Trunc(3 276 800 / time of 100 reads of 32 768 bytes).
void HddSequentialTest();
// RandResult: Round(16 384 / time of 1024 random reads of 16 bytes).
void HddRandomTest(std::string_view fileName);

// The phases of each test, in order, for HddBlocks: the write and the two read phases; the random
// test's file written in 16 KB blocks and its reads.
std::vector<PlannedPhase> HddSequentialPhases();
std::vector<PlannedPhase> HddRandomPhases();
