// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running phase's progress on standard error, as dd's status=progress does: one line
// rewritten four times a second, cleared at the end. Only the figures program shows it, and only
// on a terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/machine/progress.h"

// A phase the run may go through: its row's label and the bytes it moves.
struct ProgressPhase {
    std::string Label;
    uint64_t Total = 0;
};

// The phases a run of kind (seq, ran, full) on device (HDD, FDD, CD) goes through, in order, with
// the bytes each moves: the progress line's labels. blocks is the hard-disk file's size.
std::vector<ProgressPhase> PhasesOfRun(std::string_view device, std::string_view kind,
                                       uint16_t blocks);

// The line of a reading at the monotonic nanoseconds now:
//   "64K Write  123456789 / 1743000000 bytes  12 s left"
// without the label when it is empty, and without the time left until a byte is counted.
std::string ProgressText(std::string_view label, const progress::Reading &reading,
                         uint64_t nowNanoseconds);

// Names the phases a run goes through from their readings alone: a new phase (a new start or
// total, or a count gone back) is the next of the run's phases, in their order, that moves the
// phase's bytes (a phase of total 0 moves any); a phase that is none of them (an untimed write) has
// no label and moves the order on by nothing.
class PhaseNamer {
public:
    explicit PhaseNamer(std::vector<ProgressPhase> phases) : phases(std::move(phases)) {}
    std::string_view LabelOf(const progress::Reading &reading);

private:
    std::vector<ProgressPhase> phases;
    std::size_t next = 0;
    bool started = false;
    uint64_t start = 0, total = 0, done = 0; // the phase seen last
    std::string_view label;
};

// The reporter's thread: from its construction to Stop (or its end) it reads progress::Read()
// every period and rewrites the line on out, blank while no phase runs.
class ProgressReporter {
public:
    ProgressReporter(std::FILE *out, std::vector<ProgressPhase> phases,
                     std::chrono::milliseconds period = std::chrono::milliseconds(250));
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter &) = delete;
    ProgressReporter &operator=(const ProgressReporter &) = delete;
    // Ends the thread and clears the line; nothing is written after it returns.
    void Stop();
    // How many readings the thread has taken so far.
    uint64_t Readings() const { return readings.load(); }

private:
    void Run();
    void Show(const std::string &text);

    std::FILE *out;
    PhaseNamer namer;
    std::chrono::milliseconds period;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::size_t shown = 0; // the width of the line on the terminal
    std::atomic<uint64_t> readings{0};
    std::thread thread;
};
