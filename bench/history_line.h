// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A history entry as one JSON object on one line, with its keys in this order:
//   {"time":"2026-12-25T01:30:00Z","program":"korvena","version":"1.0.0","host":"box",
//    "test":"HDD","kind":"seq","letter":"c","drive":"/home/me/korvena/drive_c",
//    "device":"/dev/sdb1","model":"SanDisk Cruzer Blade","file_system":"ext4",
//    "file_bytes":6553500,
//    "figures":[{"label":"64K Seq.R","bytes_per_second":6553500,"mark":"measured",
//                "seconds":1.0},...four rows...],
//    "error":null}
// time is UTC; test is the record's device name (HDD, FDD, CD), kind the door's item (seq, ran,
// full). drive, device, model, file_system and file_bytes are null when unknown. A figure not
// measured has bytes_per_second null and its mark says why: "not tested" (not this run's test),
// "failed" (the run ended in an error first), "stopped" (the user stopped it); "disturbed" keeps
// its number (timed across a stop of the process, not the device's). error is null or
// {"number":101,"text":"Disk full"}. A text that is not valid UTF-8 (a path) is written with
// U+FFFD for what is not, and beside it NAME_bytes holds all its bytes in hex, which a reader
// takes instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bench/history_entry.h"

// What a line may hold, beyond which it is no entry and is not read on: values in one list or
// object (an entry's figures, its keys), lists and objects inside each other.
constexpr std::size_t MostValuesInALine = 64;
constexpr std::size_t DeepestInALine = 8;

// The entry as one JSON line, without its newline; and back. A line that is not such an object,
// or holds more than the most above, gives nullopt and why.
std::string HistoryLine(const HistoryEntry &entry);
std::optional<HistoryEntry> ParseHistoryLine(std::string_view line, std::string &why);

// Whether a figure's key is one HistoryFigure has a field for; the others are its Details.
bool IsHistoryFigureKey(std::string_view key);
