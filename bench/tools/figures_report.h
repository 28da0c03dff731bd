// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What korvena-figures prints: a run's figures as lines, and the history as a table, chosen by
// device, drive, test and kind.
#pragma once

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

// Which runs of the history are shown: each filter given must match.
struct HistoryFilter {
    std::optional<std::string> Device; // the device node, as the history has it ("/dev/sdb1")
    std::optional<std::string> Drive;  // the drive's directory; a trailing '/' does not count
    std::optional<std::string> Test;   // the history's name: "HDD", "FDD", "CD"
    std::optional<std::string> Kind;   // "seq", "ran", "full"
};
bool Chosen(const HistoryFilter &filter, const HistoryEntry &entry);

// The chosen entries, oldest first (entries of one time in the file's order, one without a time
// that reads first).
std::vector<HistoryEntry> ChosenRuns(const std::vector<HistoryEntry> &entries,
                                     const HistoryFilter &filter);

// The runs as a table with a heading, one run a line: time, test, kind, drive, device, file size
// and the four figures (bytes per second, "disturbed" after a disturbed one, a mark's name for
// one not measured). The figures' headings are the rows' labels when every run has the same ones.
// Values are printable (control bytes escaped) and columns padded to their widest value.
std::string HistoryTable(const std::vector<HistoryEntry> &runs);
