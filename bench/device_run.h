// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests (bench/device) as a test of the table: the settings mapped onto the engine's,
// the run with its progress captioned for the window and the terminal, the last run kept and
// turned into the history's entry, the record line and the device results door's figures.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bench/device/device_tests.h"
#include "bench/device_results_door.h"
#include "bench/history_entry.h"
#include "platform/runtime/errors/run_error.h"

// The device tests' name in the records, the history and the table.
inline constexpr std::string_view DeviceTestName = "DEVICE";

// The engine's settings from KORVENA_DEVICE_SIZE, KORVENA_DEVICE_PASSES, KORVENA_DEVICE_DURATION
// and KORVENA_ENGINE (a wrong value was refused at the start; here it reads as the default).
device::Settings DeviceSettingsNow();

// What the progress says of a run at a reading: "preparing korvena-device.tmp  1048576 / 16777216
// bytes", "SEQ1M Q8T1 Read  job 1 of 8  pass 2 of 5  12 s left"; and its fraction done, the
// preparing counted as one job.
// Short, for a narrow bar: "preparing 1 / 16 MiB", "SEQ1M Q8T1 Read, pass 2/5, 12 s left".
std::string DeviceProgressText(const device::Progress::Reading &reading, bool brief = false);
double DeviceProgressFraction(const device::Progress::Reading &reading);

// The whole run on letter, with the settings now, the progress captioned and the stop flag
// (Esc or an ending signal) the old tests' own; kept as the last run. A run-time error that ended
// it goes to onFailure, and its code is returned; 0 when none.
uint16_t MeasureDeviceRun(char letter,
                          const std::function<void(const RunTimeError &)> &onFailure = {});
const device::DeviceRun &LastDeviceRun();

// The last run's history entry (test DEVICE, kind full), with the drive's facts and the time now.
HistoryEntry EntryOfDeviceRun(char letter, std::string_view program);
// A device run's entry's figure for one of the run's.
HistoryFigure HistoryFigureOf(const device::Figure &figure);

// The door's figures of an entry of the device tests (its eight figures found by their labels).
DeviceDoorFigures DeviceDoorFiguresOf(const HistoryEntry &entry);
// The device results door of the last run, until Space.
void ShowLastDeviceRun();
