// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The entry of a run from the application state, and its record: the device, the test, the four
// rows with their figures and the drive's host directory, on one line that a user can keep or
// compare from a terminal.
#include "bench/run_record.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/run_facts.h"
#include "bench/transfer.h"
#include "platform/runtime/core/str.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/printable.h"
#include "platform/runtime/files/state_file.h"

namespace {

constexpr std::string_view UnknownDeviceRows[4] = {"Row 1", "Row 2", "Row 3", "Row 4"};

// The row of a device that has no test: the door labels it "No test", and it never has a figure.
bool RowHasNoTest(std::string_view label) { return label == "No test" || label == "NO test"; }

// One row's timed phase: the bytes of each request, the bytes moved and the requests made.
struct PhaseMeasure {
    int64_t BlockBytes = 0, Bytes = 0, Ios = 0;
};

// The timed phase of row (0 to 3) of the test of that name, as its plan of phases says it; nullopt
// for a row it has no test for.
std::optional<PhaseMeasure> MeasureOfRow(std::string_view test, int row) {
    const BenchTest *bench = TestNamed(test);
    if (!bench)
        return std::nullopt;
    for (auto phases : {bench->SequentialPhases, bench->RandomPhases})
        if (phases)
            for (const PlannedPhase &phase : phases())
                if (phase.Slot == row + 1 && phase.RequestBytes != 0)
                    return PhaseMeasure{phase.RequestBytes, int64_t(phase.Bytes), phase.Requests};
    return std::nullopt;
}

// The old tests measure one request at a time, in one thread, through the page cache.
void PutHowMeasured(HistoryFigure &figure, const PhaseMeasure &measure) {
    figure.BlockBytes = measure.BlockBytes;
    figure.QueueDepth = 1;
    figure.Threads = 1;
    figure.Direct = false;
    figure.Engine = "sync";
    if (figure.BytesPerSecond) {
        figure.Bytes = measure.Bytes;
        figure.Ios = measure.Ios;
    }
}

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

HistoryEntry EntryOfRun(std::string_view testName, std::string_view device, uint16_t error,
                        std::string_view errorText, std::string_view program) {
    HistoryEntry entry;
    entry.Test = device;
    entry.Kind = testName;
    const std::string_view *labels = ResultLabels(device);
    // Only a mode with no drive has no letter.
    PutRunFacts(entry, program);
    if (labels)
        PutDriveFacts(entry, DeviceDrive(device));
    if (const BenchTest *test = TestNamed(device); test && test->FileBytes)
        entry.FileBytes = test->FileBytes();

    // The door may also show the figures of the device's other test, from an earlier run: they
    // are not this run's.
    const TestSlots run = SlotsOfTest(testName, device);
    const bool thisRun[4] = {run.Sequential, run.Sequential, run.Sequential, run.Random};
    for (int row = 0; row < 4; ++row) {
        const ResultRow slot = ResultOfRow(row);
        HistoryFigure figure;
        figure.Label = (labels ? labels : UnknownDeviceRows)[row];
        if (!thisRun[row] || RowHasNoTest(figure.Label))
            figure.Mark = FigureMark::NotTested;
        else if (slot.Stopped)
            figure.Mark = FigureMark::Stopped;
        else if (slot.Figure != 0) {
            figure.Mark = slot.Disturbed ? FigureMark::Disturbed : FigureMark::Measured;
            figure.BytesPerSecond = slot.Figure;
            // Whole nanoseconds, the stopwatch's own unit: the long double's last digits are
            // noise that would only lengthen the line.
            if (slot.Seconds > 0)
                figure.Seconds = std::round(slot.Seconds * 1e9) / 1e9;
        } else
            figure.Mark = error != 0 ? FigureMark::Failed : FigureMark::NotTested;
        if (!RowHasNoTest(figure.Label))
            if (const std::optional<PhaseMeasure> measure = MeasureOfRow(device, row))
                PutHowMeasured(figure, *measure);
        entry.Figures.push_back(std::move(figure));
    }
    entry.Error = error;
    if (error != 0)
        entry.ErrorText = errorText;
    return entry;
}

std::string RunRecord(const HistoryEntry &entry) {
    // A test of one whole run (the device tests) has no kinds, and says how it measured.
    const BenchTest *test = TestNamed(entry.Test);
    const bool wholeRun = test && test->Entry;
    std::string line = "korvena: " + Escaped(entry.Test);
    if (!wholeRun)
        line += " " + Escaped(entry.Kind);
    // Only a mode with no drive has no letter.
    if (!entry.Letter.empty())
        line.append(" ").append(Escaped(entry.Letter)).append(":");
    for (const HistoryFigure &figure : entry.Figures)
        line += " | " + Escaped(figure.Label) + "=" + Figure(figure);
    if (entry.Error != 0)
        line += " | error=" + std::to_string(entry.Error);
    if (wholeRun) {
        bool direct = !entry.Figures.empty();
        std::optional<std::string> engine;
        for (const HistoryFigure &figure : entry.Figures) {
            direct = direct && figure.Direct.value_or(false);
            if (!engine && figure.Engine)
                engine = figure.Engine;
        }
        line += std::string(" | direct=") + (direct ? "yes" : "no") +
                " | engine=" + (engine ? Escaped(*engine) : std::string("none"));
    }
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
