// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// An entry of the history of runs: one run's facts and its figures with their marks, and its
// time (UTC, whole seconds) both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FigureMark { Measured, NotTested, Failed, Stopped, Disturbed };

struct HistoryFigure {
    std::string Label;                     // the results door's row: "64K Seq.R"
    std::optional<int64_t> BytesPerSecond; // null unless Measured or Disturbed
    FigureMark Mark = FigureMark::NotTested;
    std::optional<double> Seconds; // the phase's time; null when it did not run
    // How it was measured; none in lines older than the device tests. Iops, Bytes and Ios are the
    // measured phase's (the best pass's for the device tests).
    std::optional<double> Iops = {};
    std::optional<int64_t> BlockBytes = {}, QueueDepth = {}, Threads = {};
    std::optional<bool> Direct = {};
    std::optional<std::string> Engine = {}; // "sync" for the old tests, "io_uring" or "threads"
    std::optional<int64_t> Bytes = {}, Ios = {};
    // The figure's other keys in the line (the device tests' pattern, operation, passes,
    // latency_ns ...) as the text of one JSON object, written back as they were read; "" for none.
    std::string Details = {};
    bool operator==(const HistoryFigure &) const = default;
};

struct HistoryEntry {
    std::string Time;    // ISO 8601, UTC, whole seconds: "2026-12-25T01:30:00Z"
    std::string Program; // "korvena" or "korvena-figures"
    std::string Version;
    std::string Host;
    std::string Test;   // "HDD", "FDD", "CD"
    std::string Kind;   // "seq", "ran", "full"
    std::string Letter; // the drive letter as typed, one byte
    std::optional<std::string> Drive, Device, Model, FileSystem;
    std::optional<int64_t> FileBytes;
    std::vector<HistoryFigure> Figures; // the four rows, in the door's order
    uint16_t Error = 0;                 // 0: none
    std::string ErrorText;
    bool operator==(const HistoryEntry &) const = default;
};

// The words of a mark as the file and the record write them.
std::string_view MarkName(FigureMark mark);
std::optional<FigureMark> MarkOfName(std::string_view name);

// Seconds since 1970 of an entry's time; nullopt when it is not one.
std::optional<int64_t> EntrySeconds(const HistoryEntry &entry);
// The entry's time for seconds since 1970: "2026-12-25T01:30:00Z"; empty outside the years 0000
// to 9999 that the form holds.
std::string TimeOfSeconds(int64_t seconds);
