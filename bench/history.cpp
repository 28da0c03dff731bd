// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history file: its place, a run's line added, and its lines read back.
#include "bench/history.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/runtime/files/state_file.h"
#include "platform/runtime/options/settings.h"

namespace {

// Set by the first append that fails and kept for later ones, even if the path or the reason
// differs; only ResumeHistoryWarnings clears it.
bool appendWarned = false; // one warning per program run

void WarnOnce(std::string_view program, const std::string &path, const std::string &why) {
    if (appendWarned)
        return;
    appendWarned = true;
    // The name is a string_view, which need not end in a null, so its length goes along as the
    // precision, as the int that printf expects.
    std::fprintf(stderr, "%.*s: cannot add the run to the history %s (%s); the run goes on\n",
                 int(program.size()), program.data(), path.c_str(), why.c_str());
}

} // namespace

std::string HistoryFile() {
    // Only the exact value "off" turns the history off; the empty path then makes AppendToHistory
    // return without a warning.
    if (SettingValue(Setting::History) == "off")
        return "";
    return StateFilePath("runs.jsonl");
}

void AppendToHistory(const HistoryEntry &entry) {
    const std::string path = HistoryFile();
    if (path.empty())
        return;
    // An empty reason means the line was added.
    if (const std::string why = AppendStateLine(path, HistoryLine(entry) + "\n"); !why.empty())
        WarnOnce(entry.Program, path, why);
}

void ResumeHistoryWarnings() { appendWarned = false; }

HistoryReading ReadHistory(const std::string &path) {
    HistoryReading reading;
    const auto skipped = [&](std::size_t number, const std::string &why) {
        reading.Warnings.push_back(path + ":" + std::to_string(number) + ": skipped (" + why + ")");
    };
    const std::string error = ReadStateLines(
        path, LongestHistoryLine, [&](std::size_t number, std::optional<std::string_view> line) {
            // No line stands for one over the limit: 1 << 20 bytes, shifted back by 20, reads "1
            // MiB" in the warning.
            if (!line)
                return skipped(number,
                               "longer than " + std::to_string(LongestHistoryLine >> 20) + " MiB");
            std::string why;
            if (std::optional<HistoryEntry> entry = ParseHistoryLine(*line, why)) {
                // Entry and line are added together, and neither for a skipped line, so that one
                // index fits both lists.
                reading.Entries.push_back(std::move(*entry));
                reading.Lines.emplace_back(*line);
            } else
                skipped(number, why);
        });
    // Entries and warnings gathered before the error stay in the reading beside it.
    if (!error.empty())
        reading.Error = path + ": " + error;
    return reading;
}
