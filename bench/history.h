// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history of runs: every finished or failed test run appended as one JSON object on one line
// to $XDG_STATE_HOME/korvena/runs.jsonl (default ~/.local/state/korvena/runs.jsonl). The file is
// only appended to; nothing the program does depends on what it holds.
//
// One line, with its keys in this order:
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
// U+FFFD for each bad byte, and beside it NAME_bytes holds all its bytes in hex, which a reader
// takes instead.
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

// The entry of the run just ended, from the application state: the test's figures and marks,
// the drive's facts, the time now. program names the program that ran it.
HistoryEntry EntryOfRun(std::string_view testName, std::string_view device, uint16_t error,
                        std::string_view errorText, std::string_view program);

// The entry as one JSON line, without its newline; and back. A line that is not such an object
// gives nullopt and why.
std::string HistoryLine(const HistoryEntry &entry);
std::optional<HistoryEntry> ParseHistoryLine(std::string_view line, std::string &why);

// Seconds since 1970 of an entry's time; nullopt when it is not one.
std::optional<int64_t> EntrySeconds(const HistoryEntry &entry);
// The entry's time for seconds since 1970: "2026-12-25T01:30:00Z"; empty when out of range.
std::string TimeOfSeconds(int64_t seconds);

// The history file: $XDG_STATE_HOME/korvena/runs.jsonl, or ~/.local/state/korvena/runs.jsonl;
// empty when KORVENA_HISTORY=off or there is no absolute place for it.
std::string HistoryFile();

// Appends the entry's line with one write (O_APPEND): lines of two programs never interleave. A
// line that cannot be written gives one warning on stderr; the run goes on.
void AppendToHistory(const HistoryEntry &entry);
// The warning is given again after an earlier one (tests).
void ResumeHistoryWarnings();

// Every entry of the file in its order; a broken line is skipped with a warning (line number and
// why) in Warnings. The file is never written. A missing file is an empty history.
struct HistoryReading {
    std::vector<HistoryEntry> Entries;
    std::vector<std::string> Warnings;
    std::string Error; // the file could not be read at all
};
HistoryReading ReadHistory(const std::string &path);
