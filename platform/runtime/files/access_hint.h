// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a test tells the kernel about the way it will read an open file.
#pragma once

#include <cstdint>

#include "platform/runtime/files/files.h"

// The reads of the open file from here on go to random places: the kernel reads only the pages
// they ask for instead of reading ahead of them, so a random phase times its seeks and not a
// sequential read of the file. Given after the open, which dropped the file's cached pages. A
// file system that takes no hint reads as it did; the test runs all the same.
void AdviseRandomReads(const File &file);

// How many such hints have been given so far (for tests of what a phase contains).
uint64_t RandomReadHints();
