// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Test dispatch: a test name and a device run that device's tests.
#pragma once

#include <cstdint>
#include <string_view>

void RunTest(std::string_view testName, std::string_view device);
void SequentialTests(std::string_view device);
void RandomTests(std::string_view device);
