// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings' table and their one reader. A new setting is a row here, a name in Setting and
// a call of ReadSetting where it acts.
#include "platform/runtime/options/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/runtime/errors/printable.h"
#include "platform/runtime/options/program_name.h"

namespace {

// ReadSetting, RefusedSetting and SettingLabel all work from these rows. RowOf finds a row by
// Which, so the order need not follow the enum, but it does decide which wrong value
// RefusedSetting reports first. A Text row needs no Message, because Takes accepts any value for
// it. A row without Default, such as Scale, reads as an empty string when unset or wrong, and its
// caller must handle that.
constexpr SettingRow Rows[] = {
    {.Which = Setting::Drive,
     .Name = "KORVENA_DRIVE_",
     .Argument = "DIR",
     .Rule = SettingRule::Text,
     .Help = "the host directory of a drive letter. By default C: is\n"
             "drive_c beside the program (when installed:\n"
             "~/.local/share/korvena/drive_c), A: the first mounted\n"
             "floppy, D: the first mounted CD or DVD, E: onward the\n"
             "other mounted sticks, cards and disks (see --drives)"},
    {.Which = Setting::Scale,
     .Name = "KORVENA_SCALE",
     .Argument = "N",
     .Rule = SettingRule::Scale,
     .Message = "is not a whole number from 1 to 16; using the largest scale that fits",
     .Help = "the window's scale (default: the largest that fits)"},
    {.Which = Setting::Video,
     .Name = "KORVENA_VIDEO",
     .Argument = "headless",
     .Default = "sdl",
     .Rule = SettingRule::Words,
     .Words = {"sdl", "headless"},
     .Message = "is not a back end; use sdl or headless",
     .Help = "run without a window"},
    {.Which = Setting::Snapshot,
     .Name = "KORVENA_SNAPSHOT",
     .Argument = "FILE",
     .Rule = SettingRule::Text,
     .Help = "at the end, save the last picture into FILE as PNG;\n"
             "the signal SIGUSR1 saves it at once (into FILE, or\n"
             "korvena-snapshot.png in the current directory)"},
    {.Which = Setting::Clock,
     .Name = "KORVENA_CLOCK",
     .Argument = "fine",
     .Default = "dos",
     .Rule = SettingRule::Words,
     .Words = {"dos", "fine"},
     .Message = "is not dos or fine; using dos",
     .Help = "the time of day in true hundredths instead of DOS timer\n"
             "ticks (18.2 a second)"},
    {.Which = Setting::Stopwatch,
     .Name = "KORVENA_STOPWATCH",
     .Argument = "dos",
     .Default = "monotonic",
     .Rule = SettingRule::Words,
     .Words = {"monotonic", "dos"},
     .Message = "is not monotonic or dos; using monotonic",
     .Help = "time the disk tests by the time of day instead of the\n"
             "monotonic clock"},
    {.Which = Setting::FrameLog,
     .Name = "KORVENA_FRAME_LOG",
     .Argument = "FILE",
     .Rule = SettingRule::Text,
     .Help = "write the moment and number of each picture the window\n"
             "shows into FILE, one a line (diagnostic)"},
    {.Which = Setting::History,
     .Name = "KORVENA_HISTORY",
     .Argument = "off",
     .Default = "on",
     .Rule = SettingRule::Words,
     .Words = {"on", "off"},
     .Message = "is not on or off; using on",
     .Help = "keep no history; by default each test run is appended\n"
             "as one JSON line to $XDG_STATE_HOME/korvena/runs.jsonl\n"
             "(~/.local/state/korvena/runs.jsonl); see\n"
             "korvena-figures --history"},
    {.Which = Setting::Sound,
     .Name = "KORVENA_SOUND",
     .Argument = "off",
     .Default = "on",
     .Rule = SettingRule::Words,
     .Words = {"on", "off"},
     .Message = "is not on or off; using on",
     .Help = "keep the speaker silent"},
    {.Which = Setting::Progress,
     .Name = "KORVENA_PROGRESS",
     .Argument = "off",
     .Default = "on",
     .Rule = SettingRule::Words,
     .Words = {"on", "off"},
     .Message = "is not on or off; using on",
     .Help = "show no progress bar while a test phase runs"},
    {.Which = Setting::DeviceSize,
     .Name = "KORVENA_DEVICE_SIZE",
     .Argument = "SIZE",
     .Default = "1G",
     .Rule = SettingRule::Size,
     .Message = "is not a size from 16M to 64G (K, M, G: powers of 1024)",
     .Help = "the device tests' file, 16M to 64G (default 1G)"},
    {.Which = Setting::DevicePasses,
     .Name = "KORVENA_DEVICE_PASSES",
     .Argument = "N",
     .Default = "5",
     .Rule = SettingRule::Passes,
     .Message = "is not a whole number from 1 to 64",
     .Help = "the device tests' passes of each job, the best kept\n"
             "(default 5)"},
    {.Which = Setting::DeviceDuration,
     .Name = "KORVENA_DEVICE_DURATION",
     .Argument = "SECONDS",
     .Default = "5",
     .Rule = SettingRule::Duration,
     .Message = "is not a number of seconds above 0 and at most 3600",
     .Help = "the device tests' pass duration (default 5)"},
    {.Which = Setting::Engine,
     .Name = "KORVENA_ENGINE",
     .Argument = "threads",
     .Default = "io_uring",
     .Rule = SettingRule::Words,
     .Words = {"io_uring", "threads"},
     .Message = "is not io_uring or threads; using io_uring",
     .Help = "the device tests through a thread per request instead\n"
             "of io_uring"},
};

// Tests a value by running the setting's own parser and discarding the number, so this check and
// the code that later parses the text cannot disagree. Both callers pass only non-empty values.
bool Takes(const SettingRow &row, std::string_view value) {
    // Scratch for the two int parsers, ParseScale and ParseDevicePasses.
    int scale = 0;
    switch (row.Rule) {
    case SettingRule::Text:
        return true;
    case SettingRule::Words:
        // The match is exact and case-sensitive: "Fine" breaks the rule of KORVENA_CLOCK. Both
        // entries of Words must be filled in for such a row.
        return value == row.Words[0] || value == row.Words[1];
    case SettingRule::Scale:
        return ParseScale(value, scale);
    case SettingRule::Size: {
        uint64_t bytes = 0;
        return ParseDeviceSize(value, bytes);
    }
    case SettingRule::Passes:
        return ParseDevicePasses(value, scale);
    case SettingRule::Duration: {
        double seconds = 0;
        return ParseDeviceDuration(value, seconds);
    }
    }
    return false;
}

// Tells the rules whose wrong values stop a run from those that fall back to the default.
// RefusedSetting and ReadSetting both ask here, so a value is reported by one of them and not by
// both.
bool Refused(const SettingRow &row) {
    return row.Rule == SettingRule::Size || row.Rule == SettingRule::Passes ||
           row.Rule == SettingRule::Duration;
}

// The digits of text from its start: false for none, too many, or a value above most.
bool WholeNumber(std::string_view text, uint64_t most, uint64_t &value) {
    // Twelve digits stay far below the limit of uint64_t, so the sum below cannot wrap before it
    // is compared with most. Leading zeros count towards the twelve.
    if (text.empty() || text.size() > 12)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    // By now value is already overwritten, even when the answer is false, so the parsers pass a
    // local variable and copy it out only on success.
    return value <= most;
}

// Each wrong value once: a setting is read again at each run of a test or the clock's reset.
void SayOnce(const std::string &name, std::string_view value, std::string_view message) {
    // Shared by all callers for the life of the process; the mutex lets several threads read
    // settings at once.
    static std::mutex mutex;
    static std::set<std::string> said;
    // The value is part of the key, so a setting changed to a second wrong value is reported
    // again.
    const std::string setting = name + "=" + Printable(value);
    {
        // The lock covers only the set and is released before the message is printed.
        std::lock_guard lock(mutex);
        if (!said.insert(setting).second)
            return;
    }
    // A string_view need not end in a zero byte, hence the explicit length for message.
    std::fprintf(stderr, "%s: %s %.*s\n", ProgramName(), setting.c_str(), int(message.size()),
                 message.data());
}

} // namespace

std::span<const SettingRow> SettingRows() { return Rows; }

const SettingRow &RowOf(Setting which) {
    for (const SettingRow &row : Rows)
        if (row.Which == which)
            return row;
    // Reached only for a Setting that has no row; the reference returned is still a valid one, to
    // the first row.
    return Rows[0];
}

std::string SettingLabel(const SettingRow &row) {
    std::string name(row.Name);
    if (row.Which == Setting::Drive)
        name = DriveSettingName('A') + " ... " + DriveSettingName('Z');
    return name + "=" + std::string(row.Argument);
}

// Looks the variable up in the environment at each call and keeps nothing, so a value put there by
// SetSetting is seen by the next read.
SettingReading ReadSetting(Setting which) {
    const SettingRow &row = RowOf(which);
    const std::string name(row.Name);
    const char *value = std::getenv(name.c_str());
    // Unset and empty count alike as not set: the default comes back with Broken false.
    if (!value || !*value)
        return {std::string(row.Default)};
    if (Takes(row, value))
        return {value};
    if (Refused(row)) // RefusedSetting ended the program before anything read it
        return {std::string(row.Default), true};
    SayOnce(name, value, row.Message);
    return {std::string(row.Default), true};
}

std::string SettingValue(Setting which) { return ReadSetting(which).Value; }

// Walks the rows in table order and stops at the first refusal, so with both size and passes wrong
// only the size is named.
std::string RefusedSetting() {
    for (const SettingRow &row : Rows) {
        const std::string name(row.Name);
        const char *value = std::getenv(name.c_str());
        if (Refused(row) && value && *value && !Takes(row, value))
            return name + "=" + Printable(value) + " " + std::string(row.Message);
    }
    return {};
}

std::string DriveSettingName(char letter) {
    // Converts ASCII letters only, independent of the locale; any other character is appended
    // unchanged.
    const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
    return std::string(RowOf(Setting::Drive).Name) + upper;
}

std::optional<std::string> DriveSetting(char letter) {
    // Only a null pointer means unset. An empty value is returned as an empty string, which keeps
    // the two cases apart for the caller.
    if (const char *value = std::getenv(DriveSettingName(letter).c_str()))
        return value;
    return std::nullopt;
}

void SetSetting(const std::string &name, const std::string &value) {
    setenv(name.c_str(), value.c_str(), 1);
}

bool ParseScale(std::string_view text, int &scale) {
    // Four digits cannot overflow an int. "0016" is accepted as 16, "00016" is refused for its
    // length.
    if (text.empty() || text.size() > 4)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > LargestScale)
        return false;
    scale = value;
    return true;
}

bool ParseDeviceSize(std::string_view text, uint64_t &bytes) {
    constexpr uint64_t Mi = uint64_t(1) << 20;
    uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
        case 'k':
            unit = uint64_t(1) << 10;
            break;
        case 'M':
        case 'm':
            unit = Mi;
            break;
        case 'G':
        case 'g':
            unit = uint64_t(1) << 30;
            break;
        default:
            break;
        }
        // A unit of 1 means no suffix was found, so the last character stays and must itself be a
        // digit. A lone "G" leaves an empty text, which WholeNumber refuses.
        if (unit != 1)
            text.remove_suffix(1);
    }
    uint64_t value = 0;
    // Dividing the limit by the unit bounds the number before it is multiplied, so value * unit
    // cannot overflow. For "1G" the limit is 64, value is 1 and bytes becomes 1073741824.
    if (!WholeNumber(text, (uint64_t(64) << 30) / unit, value))
        return false;
    // The lower bound is checked in bytes, whatever the unit: "16384K" passes and "16383K" does
    // not.
    if (value * unit < 16 * Mi)
        return false;
    bytes = value * unit;
    return true;
}

bool ParseDevicePasses(std::string_view text, int &passes) {
    uint64_t value = 0;
    // WholeNumber checks only the upper bound and would let 0 through.
    if (!WholeNumber(text, MostDevicePasses, value) || value < 1)
        return false;
    passes = int(value);
    return true;
}

bool ParseDeviceDuration(std::string_view text, double &seconds) {
    // Digits, at most one point among them: no sign, exponent, blanks, inf or nan.
    const std::size_t point = text.find('.');
    // Without a point, find gives npos and substr takes the whole text.
    const std::string_view whole = text.substr(0, point);
    const std::string_view part = point == std::string_view::npos ? "" : text.substr(point + 1);
    uint64_t ones = 0, fraction = 0;
    // Refuses "" and "."; one side alone is enough, so "5." and ".5" both pass.
    if (whole.empty() && part.empty())
        return false;
    // An empty side is skipped because WholeNumber would refuse it. A second point, as in "1.2.3",
    // ends up in part and fails there as a non-digit.
    if ((!whole.empty() && !WholeNumber(whole, 3600, ones)) || part.size() > 9 ||
        (!part.empty() && !WholeNumber(part, 999999999, fraction)))
        return false;
    // The divisor comes from the length of part, so leading zeros keep their weight: "0.05" gives
    // 5 / 100, "0.2" gives 2 / 10.
    const double value = double(ones) + double(fraction) / std::pow(10.0, double(part.size()));
    // Checked again on the sum, since "3600.5" passes the limit on its whole part and "0.0" passes
    // both digit checks.
    if (value <= 0 || value > 3600)
        return false;
    seconds = value;
    return true;
}
