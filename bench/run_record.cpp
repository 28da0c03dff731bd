// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The record of a run: the device, the test, the four rows with their figures and the drive's
// host directory, on one line that a user can keep or compare from a terminal.
#include "bench/run_record.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/drive_detection.h"
#include "platform/runtime/files.h"
#include "platform/runtime/printable.h"

namespace {

constexpr std::string_view UnknownDeviceRows[4] = {"Row 1", "Row 2", "Row 3", "Row 4"};

bool recordsSkipped = false; // a record could not be written: no more are tried

// Control characters, DEL and backslashes as \ooo: a path or a typed letter cannot break the
// line or fake a field; in a quoted text the quote too.
std::string Escaped(std::string_view text, bool quoted = false) {
    std::string out = Printable(text, Backslash::Escaped);
    if (!quoted)
        return out;
    std::string withQuotes;
    for (char c : out)
        withQuotes += c == '"' ? std::string("\\042") : std::string(1, c);
    return withQuotes;
}

// A disturbed figure keeps its number behind the word, so that the field is never read as one of
// the device's figures.
std::string Figure(bool thisRun, int64_t figure, bool disturbed) {
    if (!thisRun || figure == 0)
        return "not tested";
    return (disturbed ? "disturbed:" : "") + Str(figure);
}

} // namespace

std::string RunRecord(std::string_view testName, std::string_view device, uint16_t error) {
    const std::string_view *labels = ResultLabels(device);
    const int64_t figures[4] = {App.SeqResults[1], App.SeqResults[2], App.SeqResults[3],
                                App.RandResult};
    const bool disturbed[4] = {App.SeqDisturbed[1], App.SeqDisturbed[2], App.SeqDisturbed[3],
                               App.RandDisturbed};
    // The door may also show the figures of the device's other test, from an earlier run.
    const TestSlots run = SlotsOfTest(testName, device);
    const bool thisRun[4] = {run.Sequential, run.Sequential, run.Sequential, run.Random};
    std::string line = "korvena: " + Escaped(device) + " " + Escaped(testName);
    // A device's letter may be any typed character, 0 included; only another mode has no drive.
    const bool hasDrive = labels != nullptr;
    const char letter = DeviceDrive(device);
    if (hasDrive)
        line.append(" ").append(Escaped(std::string_view(&letter, 1))).append(":");
    for (int row = 0; row < 4; ++row)
        line += " | " + std::string((labels ? labels : UnknownDeviceRows)[row]) + "=" +
                Figure(thisRun[row], figures[row], disturbed[row]);
    if (error != 0)
        line += " | error=" + std::to_string(error);
    const std::string directory = hasDrive ? DriveDirectory(letter) : std::string();
    line += " | drive=" + (directory.empty() ? std::string("none") : Escaped(directory));
    const drives::BlockDevice medium =
        drives::DeviceOfDirectory(directory, drives::CurrentDriveSources());
    if (!medium.Device.empty())
        line += " | device=" + Escaped(medium.Device) + " | model=\"" +
                Escaped(medium.Model, true) + "\"";
    return line;
}

void WriteRunRecord(std::string_view testName, std::string_view device, uint16_t error) {
    if (recordsSkipped)
        return;
    const std::string line = RunRecord(testName, device, error) + "\n";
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
