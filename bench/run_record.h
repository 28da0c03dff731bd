// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A run just ended: its history entry from the application state, and its record, the results
// door's four rows as one line on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/history_entry.h"

// The entry of the run just ended, from the application state: the test's figures and marks,
// the drive's facts, the time now. program names the program that ran it. Each row the test has
// a phase for says how that phase measures (its requests' bytes, depth 1, one thread, buffered,
// engine "sync") and, with a figure, the bytes its timed phase moved and the requests it made.
HistoryEntry EntryOfRun(std::string_view testName, std::string_view device, uint16_t error,
                        std::string_view errorText, std::string_view program);

// The line of a run's history entry, without its newline:
//   korvena: HDD seq c: | 64K Seq.R=6553500 | 32K SeqR=3276800 | 64K Write=1234567 |
//   Rand. Read=not tested | drive=/home/me/korvena | time=2026-12-25T01:30:00Z | version=1.0.0
// (one line). Figures are bytes per second; a row whose phase the user stopped with Esc reads
// "stopped"; another row without a figure (not this run's test, not measured or failed: the
// history tells which) reads "not tested"; a figure whose phase the process was stopped in reads
// "disturbed:1234567" (timed across the stop, not the device's).
// After an error panel, " | error=N" with the run-time error's number comes before drive. drive
// is the host directory of the drive tested, "none" when nothing is behind its letter. When the
// directory lies on a block device, two fields follow it: device=/dev/sdb1 and
// model="SanDisk Cruzer Blade" (empty quotes when sysfs names no model). time (UTC) and version
// end the line. In every value, control characters, DEL, backslashes, '|' and '=' are written as
// \ooo (and in the model the quote too), so that a path or a typed letter can neither break the
// line nor fake a field.
std::string RunRecord(const HistoryEntry &entry);
// The line of the run of testName on device now (EntryOfRun's entry of it).
std::string RunRecord(std::string_view testName, std::string_view device, uint16_t error = 0);

// Writes RunRecord and a newline to standard output; the screen is not touched. A write that
// fails (the reader of a pipe has gone) is said once on stderr and ends nothing; the later
// records of the run are skipped.
void WriteRunRecord(const HistoryEntry &entry);
void WriteRunRecord(std::string_view testName, std::string_view device, uint16_t error = 0);
// Records are written again after a failed one (a new run, a test).
void ResumeRunRecords();
