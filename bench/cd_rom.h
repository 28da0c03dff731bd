// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The CD-ROM tests on drive CdLetter: the first plain file of at least 2 MB in the root, read in
// 1000 equal blocks, and 1024 reads of 16 bytes at random places in it.
#pragma once

#include <cstdint>

#include <vector>

#include "bench/transfer.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/find_file.h"

constexpr int32_t LargeFileSize = 2097152;

// Looks for the file; true with its entry in found. False when a key abandoned the search (the
// search takes the key), or when it found no file at all (drive not ready, empty root) or the
// entries ran out before one of 2 MB: the door then says so for 1.5 s.
bool FindLargeCdFile(SearchRec &found);
// Whether a key abandoned the last search: the rest of a full test is abandoned with it.
bool CdSearchAbandoned();

// Slot 1: Trunc(file size / time of the 1000 block reads, closing included), or of the bytes
// they delivered when the file shrank under them (0 when nothing came); slots 2, 3: 0.
void CdSequentialTest();
// RandResult: Round(16 384 / time of 1024 random reads of 16 bytes).
void CdRandomTest();

// The phases of each test: the block reads, of a file found only once the test runs (bytes 0);
// the random reads.
std::vector<PlannedPhase> CdSequentialPhases();
std::vector<PlannedPhase> CdRandomPhases();
