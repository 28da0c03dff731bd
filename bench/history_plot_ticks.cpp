// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history plot's time axis: its steps, ticks and their labels.
#include "bench/history_plot_ticks.h"

#include <cstdio>
#include <ctime>

namespace time_axis {

namespace {

// Exactly one member of each entry is nonzero, seconds or months, because TicksBetween picks its
// method by whether Seconds is zero. The steps rise in length, and year steps are written in
// months: 12000 is 1000 years.
constexpr TimeStep Steps[] = {
    {1},          {2},          {5},           {10},          {15},          {30},      {Minute},
    {2 * Minute}, {5 * Minute}, {10 * Minute}, {15 * Minute}, {30 * Minute}, {Hour},    {2 * Hour},
    {3 * Hour},   {6 * Hour},   {12 * Hour},   {Day},         {2 * Day},     {7 * Day}, {14 * Day},
    {0, 1},       {0, 2},       {0, 3},        {0, 6},        {0, 12},       {0, 24},   {0, 60},
    {0, 120},     {0, 240},     {0, 600},      {0, 1200},     {0, 2400},     {0, 6000}, {0, 12000},
};

std::tm Utc(int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm broken{};
    gmtime_r(&time, &broken);
    return broken;
}

// Inverse of Utc for the first of a month: 24311 is 2025 * 12 + 11, so December 2025. timegm reads
// the fields as UTC, where mktime would apply the local time zone.
int64_t FirstOfMonth(int64_t months) { // months since January of year 0
    std::tm broken{};
    broken.tm_year = int(months / 12 - 1900);
    broken.tm_mon = int(months % 12);
    broken.tm_mday = 1;
    return int64_t(timegm(&broken));
}

// Rounds down where C++ division rounds towards zero, so times before the origin still find the
// right step: -1 / 7 gives -1, not 0.
int64_t FloorDivision(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string Year(const std::tm &t) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", t.tm_year + 1900);
    return text;
}

} // namespace

std::span<const TimeStep> TimeSteps() { return Steps; }

// Months are tested first, since a month step has Seconds 0 and would otherwise count as under a
// minute.
TickText TextOfStep(const TimeStep &step) {
    if (step.Months >= 12)
        return TickText::Years;
    if (step.Months > 0)
        return TickText::Months;
    if (step.Seconds >= Day)
        return TickText::Days;
    return step.Seconds < Minute ? TickText::Seconds : TickText::Minutes;
}

// Eight pixels for each character TickLabel writes, so a changed label format needs its width
// changed here too.
int TickTextWidth(TickText text) {
    switch (text) {
    case TickText::Seconds:
        return 64; // "01:30:15"
    case TickText::Months:
        return 56; // "2026-12"
    case TickText::Years:
        return 32; // "2026"
    default:
        return 40; // "01:30", "12-25"
    }
}

std::optional<std::vector<int64_t>> TicksBetween(const TimeStep &step, int64_t t0, int64_t t1,
                                                 std::size_t limit) {
    const int64_t shortest = step.Seconds ? step.Seconds : step.Months * 28 * Day;
    // Refuses before any tick is built. The quotient is an estimate: from 59 to 121 in steps of 60
    // it is 1, yet 60 and 120 both fit. An empty list, unlike nullopt, means that no tick lies
    // between.
    if ((t1 - t0) / shortest > int64_t(limit))
        return std::nullopt;
    std::vector<int64_t> ticks;
    if (step.Seconds) {
        // Weeks begin on Monday 1970-01-05, four days after the epoch.
        const int64_t origin = step.Seconds % (7 * Day) == 0 ? 4 * Day : 0;
        // Starts at the first multiple strictly after t0: with a step of 60, 90 and 119 give 120,
        // and 120 gives 180.
        for (int64_t t = (FloorDivision(t0 - origin, step.Seconds) + 1) * step.Seconds + origin;
             t < t1; t += step.Seconds)
            ticks.push_back(t);
        return ticks;
    }
    // Months from the first of a month whose number the step divides (January 0), years from
    // January of a year whose number it divides.
    const std::tm start = Utc(t0);
    const int64_t year = start.tm_year + 1900;
    int64_t month = year * 12 + start.tm_mon;
    if (step.Months >= 12)
        month = (year - year % (step.Months / 12)) * 12;
    else
        month -= month % step.Months;
    // Each tick is recomputed from its month number because months differ in length. The
    // rounded-down start can lie at or before t0, hence the check.
    for (int64_t t = FirstOfMonth(month); t < t1; month += step.Months, t = FirstOfMonth(month))
        if (t > t0)
            ticks.push_back(t);
    return ticks;
}

std::string TickLabel(int64_t seconds, TickText text) {
    const std::tm t = Utc(seconds);
    switch (text) {
    case TickText::Seconds:
        return TwoDigits(t.tm_hour) + ":" + TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec);
    case TickText::Minutes:
        return TwoDigits(t.tm_hour) + ":" + TwoDigits(t.tm_min);
    case TickText::Days:
        return TwoDigits(t.tm_mon + 1) + "-" + TwoDigits(t.tm_mday);
    case TickText::Months:
        return Year(t) + "-" + TwoDigits(t.tm_mon + 1);
    case TickText::Years:
        return Year(t);
    }
    return {};
}

// tm counts months from 0, so 1 is added; second 0 gives "1970-01-01".
std::string DateText(int64_t seconds) {
    const std::tm t = Utc(seconds);
    return Year(t) + "-" + TwoDigits(t.tm_mon + 1) + "-" + TwoDigits(t.tm_mday);
}

} // namespace time_axis
