// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How far the running disk test is, in its phase and in the whole run by its plan of phases, and
// whether the user asked to stop it. The test only
// counts its bytes here and looks at the stop flag between two block operations: both are plain
// atomic memory operations, no system call and no drawing, so a timed phase stays the device's.
// The window side reads the counter and draws the progress over the picture it shows, never into
// the framebuffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace progress {

// Where and in which colours the window draws the bar: a rectangle of the 640 x 480 picture
// (inclusive corners) and three palette indices.
struct Area {
    int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint8_t Bar = 0, Background = 0, Text = 0;
};

// A phase of a run as the run's plan has it before the run: the result slot it measures, its name
// (the slot's label) and the bytes it will move (0 when they are known only once it begins).
struct Phase {
    uint16_t Slot = 0;
    std::string Label;
    uint64_t Bytes = 0;
};

// What a run that says its own progress is doing ("SEQ1M Q8T1 Read  pass 2 of 5  12 s left"),
// and how far it is, 0 to 1.
struct Caption {
    std::string Text;
    std::string Short; // where Text does not fit: "SEQ1M Q8T1 Read, pass 2/5, 12 s left"
    double Fraction = 0;
};
// A run of its own kind begins (the device tests): no phases, but caption, which the reader's
// thread calls at each Read (it must not call into progress), says where it is. EndRun ends it.
void BeginCaptionedRun(const Area &where, std::function<Caption()> caption);

// A run begins: the phases it will go through, in their order. Called before its first phase.
void BeginRun(std::vector<Phase> plan);
// The run ended (or failed, or was stopped): nothing more is shown.
void EndRun();

// A phase begins, the next of the run's plan: totalBytes is what it will move (which replaces the
// plan's bytes), slot the result slot it measures (0: none). Called before the phase's stopwatch
// starts. A phase outside a run is a run of its own, which ends with it.
void Begin(const Area &area, uint64_t totalBytes, uint16_t slot = 0);
// The phase ended (or failed).
void End();

namespace detail {
extern std::atomic<uint64_t> Done;
extern std::atomic<bool> StopAsked;
} // namespace detail

// Bytes the phase has moved so far: one relaxed atomic add.
inline void Count(uint64_t bytes) { detail::Done.fetch_add(bytes, std::memory_order_relaxed); }

// What the window shows. Of the running phase (the last one between two phases): whether it
// runs, its area, its slot and that slot's label in the plan, its total and bytes done, and the
// monotonic nanoseconds at its start. Of the run: whether it goes on, its number (each run a new
// one), the bytes of all its phases (those begun with their own totals, those to come with the
// plan's), the bytes done in them and the monotonic nanoseconds at its start.
struct Reading {
    bool Active = false;
    Area Where;
    uint16_t Phase = 0; // the phase's number in the run, from 1; 0 before the run's first
    uint16_t Slot = 0;
    std::string Label;
    uint64_t Total = 0, Done = 0;
    uint64_t StartNanoseconds = 0;
    bool RunActive = false;
    uint64_t Run = 0;
    uint64_t RunTotal = 0, RunDone = 0;
    uint64_t RunStartNanoseconds = 0;
    // A captioned run's: its caption, which says the time left itself; RunDone of RunTotal its
    // fraction.
    bool Captioned = false;
    std::string Caption, ShortCaption;
};
Reading Read();

// Called by End with the phase's last reading, before it ends: a test sees each phase's total and
// the bytes it counted. An empty watcher removes it.
void WatchPhaseEnds(std::function<void(const Reading &)> watcher);

// Stopping: a test allows it while it runs; Esc asks for it then (from the window or a script);
// the test looks between two block operations with StopAsked, one relaxed atomic load.
void AllowStop(bool allowed);
bool StopAllowed();
void AskStop();
void ClearStop();
inline bool StopAsked() { return detail::StopAsked.load(std::memory_order_relaxed); }

} // namespace progress
