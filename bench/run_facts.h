// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What every run's entry says besides its figures: the time now, the program and its version,
// the host, and the drive's letter and facts (its directory, block device, model, file system).
#pragma once

#include <string_view>

#include "bench/history_entry.h"

// Sets entry's time (now), program, version and host.
void PutRunFacts(HistoryEntry &entry, std::string_view program);
// Sets entry's Letter, and Drive, Device, Model and FileSystem as far as the drive has them
// (none when nothing is behind the letter).
void PutDriveFacts(HistoryEntry &entry, char letter);
