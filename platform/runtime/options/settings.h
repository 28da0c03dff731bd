// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The KORVENA_... settings (environment variables) in one table: each one's name, default, the
// values it takes, what a wrong value leads to and its lines of --help. Every reader of a setting
// reads it here, and a wrong value is said once on standard error however often it is read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class Setting : uint8_t {
    Drive, // KORVENA_DRIVE_A ... KORVENA_DRIVE_Z, one for each letter
    Scale,
    Video,
    Snapshot,
    Clock,
    Stopwatch,
    FrameLog,
    History,
    Sound,
    Progress,
    DeviceSize,
    DevicePasses,
    DeviceDuration,
    Engine,
};

// The values a setting takes.
enum class SettingRule : uint8_t {
    Text,  // any text: a file or a directory
    Words, // one of its words
    Scale, // a scale, as ParseScale takes it
    // The device tests' (bench/device): refused at the start, never read as the default.
    Size,     // bytes, as ParseDeviceSize takes them
    Passes,   // passes, as ParseDevicePasses takes them
    Duration, // seconds, as ParseDeviceDuration takes them
};

struct SettingRow {
    Setting Which = Setting::Drive;
    std::string_view Name = {};     // "KORVENA_CLOCK"; the drives' is the part before the letter
    std::string_view Argument = {}; // its value as --help writes it: "fine", "FILE"
    std::string_view Default = {};  // the value of an unset or empty setting; "" for none
    SettingRule Rule = SettingRule::Text;
    std::array<std::string_view, 2> Words = {}; // for SettingRule::Words, the default among them
    std::string_view Message = {}; // said after "NAME=VALUE " when the value breaks the rule
    std::string_view Help = {};    // its lines in --help, '\n' between them
};

// Every setting, in the order --help lists them.
std::span<const SettingRow> SettingRows();
const SettingRow &RowOf(Setting which);
// How --help names the setting: "KORVENA_CLOCK=fine", "KORVENA_DRIVE_A ... KORVENA_DRIVE_Z=DIR".
std::string SettingLabel(const SettingRow &row);

struct SettingReading {
    std::string Value;   // the default when the setting is unset, empty or wrong
    bool Broken = false; // set to a value its rule refuses, which was said on standard error
};

// The setting as its rule takes it; a wrong value is said once ("korvena: KORVENA_CLOCK=x is not
// dos or fine; using dos") and read as the default.
SettingReading ReadSetting(Setting which);
std::string SettingValue(Setting which);

// The setting of drive letter ('c' or 'C': KORVENA_DRIVE_C); none when unset, while one set but
// empty leaves the letter without a drive.
std::string DriveSettingName(char letter);
std::optional<std::string> DriveSetting(char letter);

// The first setting set to a value its rule refuses among those that a run cannot go on without
// (the device tests' size, passes and duration): "KORVENA_DEVICE_SIZE=9X is not a size from 16M
// to 64G"; empty when none is. The programs refuse to start on it, as on a wrong option.
std::string RefusedSetting();

// Puts a setting into the environment over the user's own, for this run and what it starts: the
// work of an option that stands for it.
void SetSetting(const std::string &name, const std::string &value);

// The window's whole-number scales (KORVENA_SCALE, --scale): 1 to this.
constexpr int LargestScale = 16;
// A scale as KORVENA_SCALE and --scale both take it: decimal digits only (no sign, no blanks),
// at most four of them, 1 to LargestScale. False for anything else, scale left alone.
bool ParseScale(std::string_view text, int &scale);

// The device tests' settings and options (--size, --passes, --duration) as both programs take them.
// A size: a whole number with K, M or G (powers of 1024) or none (bytes), 16M to 64G.
bool ParseDeviceSize(std::string_view text, uint64_t &bytes);
// Passes of each job: a whole number from 1 to MostDevicePasses (each pass's figure is one value
// of the history line's list of passes, which holds at most 64).
constexpr int MostDevicePasses = 64;
bool ParseDevicePasses(std::string_view text, int &passes);
// A pass's duration in seconds, decimals allowed (0.2), above 0 and at most an hour.
bool ParseDeviceDuration(std::string_view text, double &seconds);
