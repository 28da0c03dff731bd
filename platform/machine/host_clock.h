// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the host's clocks add to the DOS time of day: a monotonic clock in nanoseconds for timing
// the disks, and the settings that choose how the two clocks serve.
#pragma once

#include <cstdint>

// Nanoseconds on the host's monotonic clock: neither midnight nor a change of the wall clock moves
// it. On the stepped test clock it advances with the time of day and is not itself a reading.
uint64_t MonotonicNanoseconds();
// Its resolution in nanoseconds (at least 1): the time given to a phase it saw as 0.
uint64_t MonotonicResolution();

// How many times the process has been continued after a stop (a SIGCONT arrived) since the first
// call, which starts counting them. The monotonic clock runs on while the process is stopped, so a
// phase that saw this change was timed across the stop, not on the device alone.
uint64_t TimesContinued();

// KORVENA_STOPWATCH=dos: the stopwatch times by the time of day, as on the old machine.
bool StopwatchOnTimeOfDay();
// One step of the time of day in seconds: a timer tick (about 0.055), or 0.01 with
// KORVENA_CLOCK=fine.
long double TimeOfDayStep();
