// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The record of a run: the results door's four rows as one line on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The line for the run of testName on device, without its newline:
//   korvena: HDD seq c: | 64K Seq.R=6553500 | 32K SeqR=3276800 | 64K Write=1234567 |
//   Rand. Read=not tested | drive=/home/me/korvena
// (one line). Figures are bytes per second; a row this run's tests do not write, or whose figure
// is 0, reads "not tested"; a figure whose phase the process was stopped in reads
// "disturbed:1234567" (timed across the stop, not the device's). After an error panel, " | error=N"
// with the run-time error's number comes before drive. drive is the host directory of the drive
// tested, "none" when nothing is behind its letter; control characters and backslashes in it are
// written as \ooo so that the record stays one line. When the directory lies on a block device, two
// fields follow it: device=/dev/sdb1 and model="SanDisk Cruzer Blade" (escaped the same way, quotes
// included; empty quotes when sysfs names no model).
std::string RunRecord(std::string_view testName, std::string_view device, uint16_t error = 0);

// Writes RunRecord and a newline to standard output; the screen is not touched. A write that
// fails (the reader of a pipe has gone) is said once on stderr and ends nothing; the later
// records of the run are skipped.
void WriteRunRecord(std::string_view testName, std::string_view device, uint16_t error = 0);
// Records are written again after a failed one (a new run, a test).
void ResumeRunRecords();
