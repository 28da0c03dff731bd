// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Test dispatch: a test name and a device run that device's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/runtime/errors/run_error.h"

// The measuring part of a run, without panel or door (the headless figures program runs it
// too): finds the drives again, clears the slots of the tests about to run, holds the drive and
// runs the tests. A run-time error ends them: onFailure gets it while it is fresh (the failing
// file closed and its block given back), and its code is returned; 0 when none.
uint16_t MeasureRun(std::string_view testName, std::string_view device,
                    const std::function<void(const RunTimeError &)> &onFailure = {});
// A run from the window: MeasureRun with the error panel on a failure, then the run record on
// standard output, the run added to the history and the results door.
void RunTest(std::string_view testName, std::string_view device);
void SequentialTests(std::string_view device);
void RandomTests(std::string_view device);
