// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running test's progress on standard error, as dd's status=progress does: one line for the
// whole run, rewritten four times a second, cleared at the end. Only the figures program shows it,
// and only on a terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/machine/progress.h"

// The line of a reading at the monotonic nanoseconds now: the running phase named as the figure
// of its slot, the run's bytes done of all its phases, the run's time left at its pace so far:
//   "64K Write  123456789 / 1749784550 bytes  12 s left"
// without the label when it has none, and without the time left until a byte is counted.
std::string ProgressText(const progress::Reading &reading, uint64_t nowNanoseconds);

// The reporter's thread: from its construction to Stop (or its end) it reads progress::Read()
// every period and rewrites the line on out, blank while no run goes on.
class ProgressReporter {
public:
    explicit ProgressReporter(std::FILE *out,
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
    std::chrono::milliseconds period;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::size_t shown = 0; // the width of the line on the terminal
    std::atomic<uint64_t> readings{0};
    std::thread thread;
};
