// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The marks' words, and an entry's time through <chrono>'s calendar.
#include "bench/history_entry.h"

#include <chrono>
#include <cstdio>

namespace {

struct MarkWord {
    FigureMark Mark;
    std::string_view Name;
};
// Read in both directions, so the words must stay distinct. A mark without a row here would be
// written as "not tested" and read back as NotTested.
constexpr MarkWord MarkWords[] = {{FigureMark::Measured, "measured"},
                                  {FigureMark::NotTested, "not tested"},
                                  {FigureMark::Failed, "failed"},
                                  {FigureMark::Stopped, "stopped"},
                                  {FigureMark::Disturbed, "disturbed"}};

using namespace std::chrono;

// The times that four digits of year hold.
constexpr sys_seconds FirstTime = sys_days(year(0) / January / 1);
// Exclusive: the last time that fits is 9999-12-31T23:59:59Z.
constexpr sys_seconds EndOfTimes = sys_days(year(10000) / January / 1);

} // namespace

std::string_view MarkName(FigureMark mark) {
    for (const MarkWord &word : MarkWords)
        if (word.Mark == mark)
            return word.Name;
    return "not tested";
}

std::optional<FigureMark> MarkOfName(std::string_view name) {
    for (const MarkWord &word : MarkWords)
        if (word.Name == name)
            return word.Mark;
    // The match is exact, case included; ParseHistoryLine gives up the whole line over one unknown
    // word.
    return std::nullopt;
}

std::optional<int64_t> EntrySeconds(const HistoryEntry &entry) {
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    const std::string &t = entry.Time;
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    // Checked first, since the loop and the fixed offsets below index t without a bound of their
    // own.
    if (t.size() != shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != shape[i])
            return std::nullopt;
    // Only digits get here, four at most, so neither a sign nor an overflow can arise: "2026" goes
    // 2, 20, 202, 2026.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (t[i] - '0');
        return value;
    };
    const year_month_day date{year(number(0, 4)), month(unsigned(number(5, 2))),
                              day(unsigned(number(8, 2)))};
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // ok() turns down dates such as February 30 before sys_days converts them. Second 60 passes in
    // any minute and counts as the next minute's first, so 23:59:60 becomes 00:00:00 of the
    // following day.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) // 60: a leap second
        return std::nullopt;
    const sys_seconds moment = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return moment.time_since_epoch().count();
}

std::string TimeOfSeconds(int64_t count) {
    const sys_seconds moment{seconds(count)};
    if (moment < FirstTime || moment >= EndOfTimes)
        return "";
    // floor, not a cast that truncates toward zero: for -1 it gives 1969-12-31 and leaves
    // 23:59:59, where truncation would leave a negative time of day.
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(moment - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}
