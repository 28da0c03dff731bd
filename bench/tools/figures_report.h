// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What korvena-figures prints: a run's figures as lines, and the history as a table, chosen by
// device, drive, test and kind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bench/history.h"

// One line per row of the results door, each figure in bytes per second with its phase's seconds:
//   "64K Seq.R  |   1368201685 bytes/sec |     0.004790 s"
// a disturbed one ending in "| disturbed: the process was stopped", one not measured saying its
// mark ("not tested", "failed", "stopped") instead of the number. The labels are padded to the
// longest of the run's, at least 10 wide.
std::string FigureLines(const HistoryEntry &entry);

// The device tests' figures as a table, a heading and one line per figure: its label, MB/s in
// decimal megabytes, IOPS, the mean and p99 latency in microseconds, and its mark:
//   "SEQ1M Q8T1 Read      4903.2     4676     1709.6     2588.7  measured"
// a figure not measured has "-" for its numbers.
std::string DeviceFigureLines(const HistoryEntry &entry);

// Which runs of the history are shown: each filter given must match.
struct HistoryFilter {
    std::optional<std::string> Device; // the device node, as the history has it ("/dev/sdb1")
    std::optional<std::string> Drive;  // the drive's directory; a trailing '/' does not count
    std::optional<std::string> Test;   // the history's name: "HDD", "FDD", "CD"
    std::optional<std::string> Kind;   // "seq", "ran", "full"
};
bool Chosen(const HistoryFilter &filter, const HistoryEntry &entry);

// The places in entries of the chosen ones, oldest first (entries of one time in the file's
// order, one without a time that reads first); and those entries.
std::vector<std::size_t> ChosenOrder(const std::vector<HistoryEntry> &entries,
                                     const HistoryFilter &filter);
std::vector<HistoryEntry> ChosenRuns(const std::vector<HistoryEntry> &entries,
                                     const HistoryFilter &filter);

// The runs as a table with a heading, one run a line: time, host, test, kind, drive, device, file
// system, file size, then a column for each row label the runs have ("No test" rows aside), in
// the order they first come, headed "LABEL MB/s". A figure is in decimal megabytes per second
// with one decimal (bytes: in bytes per second), "disturbed" after a disturbed one; one not
// measured says its mark; "-" where the run has no such row or fact. Values are printable
// (control bytes escaped), columns as wide as their widest value, figures to the right.
std::string HistoryTable(const std::vector<HistoryEntry> &runs, bool bytes = false);
// The same values as CSV (RFC 4180): the heading as the first record, one run a record, fields
// with a comma or a quote quoted, records ended by CRLF; an empty field where the table has "-".
std::string HistoryCsv(const std::vector<HistoryEntry> &runs, bool bytes = false);

enum class HistoryFormat { Text, Csv, Json };
// What --history prints of the chosen entries of a reading (ChosenOrder): the table, the CSV, or
// the entries' lines as they stand in the file. Nothing when none is chosen.
std::string HistoryReport(const HistoryReading &reading, const std::vector<std::size_t> &chosen,
                          HistoryFormat format, bool bytes = false);
