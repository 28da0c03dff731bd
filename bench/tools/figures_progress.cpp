// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The progress line on standard error: a thread reads the run's progress and rewrites one line.
#include "bench/tools/figures_progress.h"

#include <cinttypes>

#include "platform/machine/host_clock.h"

std::string ProgressText(const progress::Reading &reading, uint64_t nowNanoseconds) {
    if (reading.Captioned)
        return reading.Caption;
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "%" PRIu64 " / %" PRIu64 " bytes", reading.RunDone,
                  reading.RunTotal);
    std::string text = reading.Label.empty() ? std::string() : reading.Label + "  ";
    text += bytes;
    const uint64_t elapsed = nowNanoseconds > reading.RunStartNanoseconds
                                 ? nowNanoseconds - reading.RunStartNanoseconds
                                 : 0;
    if (reading.RunDone > 0 && elapsed > 0 && reading.RunDone <= reading.RunTotal) {
        // The bytes left at the run's pace so far, in whole seconds rounded up: "0 s left" only
        // at the end.
        const long double left =
            (long double)elapsed * (reading.RunTotal - reading.RunDone) / reading.RunDone / 1e9L;
        const uint64_t seconds = uint64_t(left) + (left > (long double)uint64_t(left) ? 1 : 0);
        text += "  " + std::to_string(seconds) + " s left";
    }
    return text;
}

ProgressReporter::ProgressReporter(std::FILE *out, std::chrono::milliseconds period)
    : out(out), period(period), thread([this] { Run(); }) {}

ProgressReporter::~ProgressReporter() { Stop(); }

void ProgressReporter::Stop() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void ProgressReporter::Show(const std::string &text) {
    // Over the line shown before, padded with blanks where it was longer; no escape sequences.
    std::string line = "\r" + text;
    if (text.size() < shown)
        line.append(shown - text.size(), ' ').append("\r").append(text);
    shown = text.size();
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

void ProgressReporter::Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        const progress::Reading reading = progress::Read();
        std::string text;
        if (reading.RunActive)
            text = ProgressText(reading, MonotonicNanoseconds());
        if (text.size() != 0 || shown != 0)
            Show(text);
        ++readings;
        wake.wait_for(lock, period, [this] { return stopping; });
    }
    if (shown != 0)
        Show("");
}
