// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history plot's time axis: steps from a second to a thousand years, their ticks between two
// times and what the ticks say, all in UTC. The steps and the ticks' places are the plot's
// header's (bench/history_plot.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace time_axis {

constexpr int64_t Minute = 60, Hour = 3600, Day = 86400;

// A step of ticks: a number of seconds (ticks at its multiples since 1970-01-01, those of whole
// weeks since Monday 1970-01-05) or of calendar months (ticks on the first of a month whose
// number from January counts in steps; years on January of a year the step divides).
struct TimeStep {
    int64_t Seconds = 0; // 0: a step of Months
    int Months = 0;
};

// Every step, the smallest first.
std::span<const TimeStep> TimeSteps();

// What a tick says: "01:30:15" for steps under a minute, "01:30" under a day, "12-25" for days
// and weeks, "2026-12" for months, "2026" for years.
enum class TickText { Seconds, Minutes, Days, Months, Years };
TickText TextOfStep(const TimeStep &step);
int TickTextWidth(TickText text); // in pixels of the 8 x 8 font
std::string TickLabel(int64_t seconds, TickText text);

// The step's ticks strictly between t0 and t1 (seconds since 1970); none when there would be
// more than limit.
std::optional<std::vector<int64_t>> TicksBetween(const TimeStep &step, int64_t t0, int64_t t1,
                                                 std::size_t limit);

// A date: "2026-12-25".
std::string DateText(int64_t seconds);

} // namespace time_axis
