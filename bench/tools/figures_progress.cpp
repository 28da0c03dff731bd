// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The progress line on standard error: a thread reads the phase's counter and rewrites one line.
#include "bench/tools/figures_progress.h"

#include <cinttypes>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/transfer.h"
#include "platform/machine/host_clock.h"

std::string ProgressText(std::string_view label, const progress::Reading &reading,
                         uint64_t nowNanoseconds) {
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "%" PRIu64 " / %" PRIu64 " bytes", reading.Done,
                  reading.Total);
    std::string text = label.empty() ? std::string() : std::string(label) + "  ";
    text += bytes;
    const uint64_t elapsed =
        nowNanoseconds > reading.StartNanoseconds ? nowNanoseconds - reading.StartNanoseconds : 0;
    if (reading.Done > 0 && elapsed > 0 && reading.Done <= reading.Total) {
        // The bytes left at the pace so far, in whole seconds rounded up: "0 s left" only at the
        // end.
        const long double left =
            (long double)elapsed * (reading.Total - reading.Done) / reading.Done / 1e9L;
        const uint64_t seconds = uint64_t(left) + (left > (long double)uint64_t(left) ? 1 : 0);
        text += "  " + std::to_string(seconds) + " s left";
    }
    return text;
}

std::string_view PhaseNamer::LabelOf(const progress::Reading &reading) {
    // A new start, total or a count that went back: Begin was called again.
    if (!started || reading.StartNanoseconds != start || reading.Total != total ||
        reading.Done < done) {
        started = true;
        start = reading.StartNanoseconds;
        total = reading.Total;
        label = {};
        for (std::size_t i = next; i < phases.size(); ++i)
            if (phases[i].Total == 0 || phases[i].Total == reading.Total) {
                label = phases[i].Label;
                next = i + 1;
                break;
            }
    }
    done = reading.Done;
    return label;
}

ProgressReporter::ProgressReporter(std::FILE *out, std::vector<ProgressPhase> phases,
                                   std::chrono::milliseconds period)
    : out(out), namer(std::move(phases)), period(period), thread([this] { Run(); }) {}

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
        if (reading.Active)
            text = ProgressText(namer.LabelOf(reading), reading, MonotonicNanoseconds());
        if (text.size() != 0 || shown != 0)
            Show(text);
        ++readings;
        wake.wait_for(lock, period, [this] { return stopping; });
    }
    if (shown != 0)
        Show("");
}

// The phases a run goes through, in order, with the bytes each moves: the progress line's labels.
// A total of 0 is any (the CD's file is found during the run).
std::vector<ProgressPhase> PhasesOfRun(std::string_view device, std::string_view kind,
                                       uint16_t blocks) {
    const std::string_view *labels = ResultLabels(device);
    std::vector<ProgressPhase> sequential, random;
    if (device == "HDD") {
        // The read phases move what the file holds after its first byte, at most 100 blocks.
        const uint32_t fileBytes = uint32_t(blocks) * IoBlockSize;
        sequential = {{std::string(labels[2]), fileBytes},
                      {std::string(labels[0]), DeliverableBytes(IoBlockSize, 100, fileBytes)},
                      {std::string(labels[1]), DeliverableBytes(32768, 100, fileBytes)}};
        random = {{std::string(labels[3]), RandomBytes}};
    } else if (device == "FDD") {
        sequential = {{std::string(labels[2]), 131072}, {std::string(labels[0]), 131072}};
        random = {{std::string(labels[3]), 512}};
    } else {
        sequential = {{std::string(labels[0]), 0}};
        random = {{std::string(labels[3]), RandomBytes}};
    }
    std::vector<ProgressPhase> phases;
    if (kind != "ran")
        phases = sequential;
    if (kind != "seq")
        phases.insert(phases.end(), random.begin(), random.end());
    return phases;
}
