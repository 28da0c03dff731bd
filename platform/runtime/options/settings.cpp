// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings' table and their one reader. A new setting is a row here, a name in Setting and
// a call of ReadSetting where it acts.
#include "platform/runtime/options/settings.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/runtime/errors/printable.h"
#include "platform/runtime/options/program_name.h"

namespace {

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
};

bool Takes(const SettingRow &row, std::string_view value) {
    int scale = 0;
    switch (row.Rule) {
    case SettingRule::Text:
        return true;
    case SettingRule::Words:
        return value == row.Words[0] || value == row.Words[1];
    case SettingRule::Scale:
        return ParseScale(value, scale);
    }
    return false;
}

// Each wrong value once: a setting is read again at each run of a test or the clock's reset.
void SayOnce(const std::string &name, std::string_view value, std::string_view message) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::string setting = name + "=" + Printable(value);
    {
        std::lock_guard lock(mutex);
        if (!said.insert(setting).second)
            return;
    }
    std::fprintf(stderr, "%s: %s %.*s\n", ProgramName(), setting.c_str(), int(message.size()),
                 message.data());
}

} // namespace

std::span<const SettingRow> SettingRows() { return Rows; }

const SettingRow &RowOf(Setting which) {
    for (const SettingRow &row : Rows)
        if (row.Which == which)
            return row;
    return Rows[0];
}

std::string SettingLabel(const SettingRow &row) {
    std::string name(row.Name);
    if (row.Which == Setting::Drive)
        name = DriveSettingName('A') + " ... " + DriveSettingName('Z');
    return name + "=" + std::string(row.Argument);
}

SettingReading ReadSetting(Setting which) {
    const SettingRow &row = RowOf(which);
    const std::string name(row.Name);
    const char *value = std::getenv(name.c_str());
    if (!value || !*value)
        return {std::string(row.Default)};
    if (Takes(row, value))
        return {value};
    SayOnce(name, value, row.Message);
    return {std::string(row.Default), true};
}

std::string SettingValue(Setting which) { return ReadSetting(which).Value; }

std::string DriveSettingName(char letter) {
    const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
    return std::string(RowOf(Setting::Drive).Name) + upper;
}

std::optional<std::string> DriveSetting(char letter) {
    if (const char *value = std::getenv(DriveSettingName(letter).c_str()))
        return value;
    return std::nullopt;
}

void SetSetting(const std::string &name, const std::string &value) {
    setenv(name.c_str(), value.c_str(), 1);
}

bool ParseScale(std::string_view text, int &scale) {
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
