// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The floppy tests on drive A: a 128 KB file written in 1 KB blocks, read back in 4-byte records,
// and 128 reads of single records at random places.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bench/transfer.h"

// The file the window's floppy tests write on A:, and its size: 128 blocks of 1 KB.
inline constexpr std::string_view FloppyTestFile = "a:\\testfile.tmp";
constexpr uint32_t FloppyFileBytes = 131072;

// Slot 3: Round(131 072 / write time); slot 1: Round(131 072 / read time); slot 2: 0.
void FloppySequentialTest(std::string_view fileName);
// RandResult: Round(512 / time of 128 random record reads).
void FloppyRandomTest(std::string_view fileName);

// The phases of each test, in order: the test file written, the second file, the reads; the test
// file written again, the random reads.
std::vector<PlannedPhase> FloppySequentialPhases();
std::vector<PlannedPhase> FloppyRandomPhases();
