// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running phase's progress and the stop flag, shared by the program thread (the test counts
// and looks) and the window's thread (it shows and asks).
#include "platform/machine/progress.h"

#include <mutex>
#include <utility>

#include "platform/machine/host_clock.h"

namespace progress {

namespace detail {
std::atomic<uint64_t> Done{0};
std::atomic<bool> StopAsked{false};
} // namespace detail

namespace {

std::mutex phaseMutex; // Area, total and start change together, outside the timed loop
bool active = false;
Area area;
uint64_t total = 0;
uint64_t startNanoseconds = 0;
std::atomic<bool> stopAllowed{false};
std::function<void(const Reading &)> endWatcher; // the program thread's alone, as Begin and End

} // namespace

void Begin(const Area &where, uint64_t totalBytes) {
    const std::lock_guard lock(phaseMutex);
    detail::Done.store(0, std::memory_order_relaxed);
    area = where;
    total = totalBytes;
    startNanoseconds = MonotonicNanoseconds();
    active = true;
}

void End() {
    if (endWatcher)
        endWatcher(Read());
    const std::lock_guard lock(phaseMutex);
    active = false;
}

void WatchPhaseEnds(std::function<void(const Reading &)> watcher) {
    endWatcher = std::move(watcher);
}

Reading Read() {
    const std::lock_guard lock(phaseMutex);
    Reading reading;
    reading.Active = active;
    reading.Where = area;
    reading.Total = total;
    reading.Done = detail::Done.load(std::memory_order_relaxed);
    reading.StartNanoseconds = startNanoseconds;
    return reading;
}

void AllowStop(bool allowed) {
    stopAllowed.store(allowed, std::memory_order_relaxed);
    if (!allowed)
        ClearStop();
}

bool StopAllowed() { return stopAllowed.load(std::memory_order_relaxed); }

void AskStop() {
    if (StopAllowed())
        detail::StopAsked.store(true, std::memory_order_relaxed);
}

void ClearStop() { detail::StopAsked.store(false, std::memory_order_relaxed); }

} // namespace progress
