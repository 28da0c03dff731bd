// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history of runs: every finished or failed test run appended as one JSON line
// (bench/history_line.h) to $XDG_STATE_HOME/korvena/runs.jsonl (default
// ~/.local/state/korvena/runs.jsonl). The file is only appended to; nothing the program does
// depends on what it holds, and nothing in it can end or stop the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/history_entry.h"
#include "bench/history_line.h"

// A line longer than this is no entry, and is skipped without being read.
constexpr std::size_t LongestHistoryLine = 1 << 20;

// The history file: $XDG_STATE_HOME/korvena/runs.jsonl, or ~/.local/state/korvena/runs.jsonl;
// empty when KORVENA_HISTORY=off or there is no absolute place for it.
std::string HistoryFile();

// Appends the entry's line with one write (O_APPEND): lines of two programs never interleave. A
// symbolic link is followed; a place that is not a regular file (a FIFO, a device) is refused
// without waiting on it, and a write cut short is undone. A line that cannot be written gives
// one warning on stderr; the run goes on.
void AppendToHistory(const HistoryEntry &entry);
// The warning is given again after an earlier one (tests).
void ResumeHistoryWarnings();

// Every entry of the file in its order, each beside its line as it stands in the file; a line
// that is no entry (broken, too long, too large, a number out of range, a value of the wrong
// type) is skipped with one warning (line number and why) in Warnings. The file is never
// written, and only a regular file is read. A missing file is an empty history.
struct HistoryReading {
    std::vector<HistoryEntry> Entries;
    std::vector<std::string> Lines; // Lines[i] is Entries[i]'s, without its newline
    std::vector<std::string> Warnings;
    std::string Error; // the file could not be read at all
};
HistoryReading ReadHistory(const std::string &path);
