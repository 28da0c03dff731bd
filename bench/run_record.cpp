// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The record of a run: the device, the test, the four rows with their figures and the drive's
// host directory, on one line that a user can keep or compare from a terminal.
#include "bench/run_record.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/runtime/dos.h"
#include "platform/runtime/printable.h"

namespace {

bool recordsSkipped = false; // a record could not be written: no more are tried

// Control characters, DEL, backslashes and the separators '|' and '=' as \ooo: a path or a typed
// letter can neither break the line nor fake a field; in a quoted text the quote too.
std::string Escaped(std::string_view text, bool quoted = false) {
    const std::string printable = Printable(text, Backslash::Escaped);
    std::string out;
    for (char c : printable) {
        if (c == '|')
            out += "\\174";
        else if (c == '=')
            out += "\\075";
        else if (quoted && c == '"')
            out += "\\042";
        else
            out += c;
    }
    return out;
}

// A disturbed figure keeps its number behind the word, so that the field is never read as one of
// the device's figures.
std::string Figure(const HistoryFigure &figure) {
    if (figure.Mark == FigureMark::Stopped)
        return "stopped";
    if (!figure.BytesPerSecond ||
        (figure.Mark != FigureMark::Measured && figure.Mark != FigureMark::Disturbed))
        return "not tested";
    return (figure.Mark == FigureMark::Disturbed ? "disturbed:" : "") + Str(*figure.BytesPerSecond);
}

} // namespace

std::string RunRecord(const HistoryEntry &entry) {
    std::string line = "korvena: " + Escaped(entry.Test) + " " + Escaped(entry.Kind);
    // Only a mode with no drive has no letter.
    if (!entry.Letter.empty())
        line.append(" ").append(Escaped(entry.Letter)).append(":");
    for (const HistoryFigure &figure : entry.Figures)
        line += " | " + Escaped(figure.Label) + "=" + Figure(figure);
    if (entry.Error != 0)
        line += " | error=" + std::to_string(entry.Error);
    line += " | drive=" + (entry.Drive ? Escaped(*entry.Drive) : std::string("none"));
    if (entry.Device)
        line += " | device=" + Escaped(*entry.Device) + " | model=\"" +
                Escaped(entry.Model.value_or(""), true) + "\"";
    line += " | time=" + Escaped(entry.Time) + " | version=" + Escaped(entry.Version);
    return line;
}

std::string RunRecord(std::string_view testName, std::string_view device, uint16_t error) {
    return RunRecord(EntryOfRun(testName, device, error, "", "korvena"));
}

void WriteRunRecord(std::string_view testName, std::string_view device, uint16_t error) {
    WriteRunRecord(EntryOfRun(testName, device, error, "", "korvena"));
}

void WriteRunRecord(const HistoryEntry &entry) {
    if (recordsSkipped)
        return;
    const std::string line = RunRecord(entry) + "\n";
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0)
        return;
    // Whoever read the records has gone (a closed pipe, a full disk): the program goes on, and
    // later records are not written half or out of place.
    const int writeError = errno;
    std::clearerr(stdout);
    recordsSkipped = true;
    std::fprintf(stderr,
                 "korvena: cannot write the run record to standard output (%s); later records "
                 "are skipped\n",
                 writeError ? std::strerror(writeError) : "write failed");
}

void ResumeRunRecords() { recordsSkipped = false; }
