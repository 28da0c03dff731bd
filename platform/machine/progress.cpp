// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running test's progress and the stop flag, shared by the program thread (the test counts
// and looks) and the window's thread (it shows and asks).
#include "platform/machine/progress.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/machine/host_clock.h"

namespace progress {

namespace detail {
std::atomic<uint64_t> Done{0};
std::atomic<bool> StopAsked{false};
} // namespace detail

namespace {

// All but the counter change together, outside the timed loops.
std::mutex phaseMutex;
// The phase.
bool active = false;
Area area;
uint16_t phaseNumber = 0;
uint16_t slot = 0;
std::string label;
uint64_t total = 0;
uint64_t startNanoseconds = 0;
// The run.
bool runActive = false;
bool runOfOnePhase = false; // begun by a phase outside a run, and ended with it
uint64_t run = 0;
std::vector<Phase> plan;
std::size_t next = 0;    // the plan's phase the next Begin is
uint64_t endedBytes = 0; // the totals of the run's phases that ended
uint64_t runStartNanoseconds = 0;

std::function<Caption()> caption; // a captioned run's

// A captioned run's fraction as bytes of the bar's whole.
constexpr uint64_t CaptionedWhole = 1000000;

std::atomic<bool> stopAllowed{false};
std::function<void(const Reading &)> endWatcher; // the program thread's alone, as Begin and End

void StartRun(std::vector<Phase> phases, bool ofOnePhase) {
    plan = std::move(phases);
    next = 0;
    endedBytes = 0;
    phaseNumber = 0;
    area = {};
    slot = 0;
    label.clear();
    runStartNanoseconds = MonotonicNanoseconds();
    runActive = true;
    runOfOnePhase = ofOnePhase;
    ++run;
}

std::string LabelOf(uint16_t phaseSlot) {
    for (const Phase &phase : plan)
        if (phase.Slot == phaseSlot)
            return phase.Label;
    return {};
}

} // namespace

void BeginRun(std::vector<Phase> phases) {
    const std::lock_guard lock(phaseMutex);
    active = false;
    caption = nullptr;
    StartRun(std::move(phases), false);
}

void BeginCaptionedRun(const Area &where, std::function<Caption()> captioned) {
    const std::lock_guard lock(phaseMutex);
    StartRun({}, false);
    caption = std::move(captioned);
    area = where;
    phaseNumber = 1;
    total = CaptionedWhole;
    startNanoseconds = runStartNanoseconds;
    active = true;
}

void EndRun() {
    const std::lock_guard lock(phaseMutex);
    active = false;
    caption = nullptr;
    runActive = false;
    plan.clear();
}

void Begin(const Area &where, uint64_t totalBytes, uint16_t phaseSlot) {
    const std::lock_guard lock(phaseMutex);
    if (!runActive)
        StartRun({}, true);
    detail::Done.store(0, std::memory_order_relaxed);
    area = where;
    ++phaseNumber;
    slot = phaseSlot;
    label = LabelOf(phaseSlot);
    total = totalBytes;
    startNanoseconds = MonotonicNanoseconds();
    active = true;
    next = std::min(next + 1, plan.size());
}

void End() {
    if (endWatcher)
        endWatcher(Read());
    const std::lock_guard lock(phaseMutex);
    if (active)
        endedBytes += total;
    active = false;
    if (runOfOnePhase)
        runActive = false;
}

void WatchPhaseEnds(std::function<void(const Reading &)> watcher) {
    endWatcher = std::move(watcher);
}

Reading Read() {
    const std::lock_guard lock(phaseMutex);
    Reading reading;
    reading.Active = active;
    reading.Where = area;
    reading.Phase = phaseNumber;
    reading.Slot = slot;
    reading.Label = label;
    reading.Total = total;
    reading.Done = detail::Done.load(std::memory_order_relaxed);
    reading.StartNanoseconds = startNanoseconds;
    reading.RunActive = runActive;
    reading.Run = run;
    uint64_t coming = 0;
    for (std::size_t i = next; i < plan.size(); ++i)
        coming += plan[i].Bytes;
    const uint64_t running = active ? total : 0;
    reading.RunTotal = endedBytes + running + coming;
    reading.RunDone = endedBytes + (active ? std::min(reading.Done, total) : 0);
    reading.RunStartNanoseconds = runStartNanoseconds;
    if (caption && runActive) {
        const Caption now = caption();
        const double fraction = now.Fraction > 0 ? (now.Fraction < 1 ? now.Fraction : 1) : 0;
        reading.Captioned = true;
        reading.Caption = now.Text;
        reading.ShortCaption = now.Short;
        reading.Done = uint64_t(fraction * CaptionedWhole);
        reading.RunTotal = CaptionedWhole;
        reading.RunDone = reading.Done;
    }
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
