// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Str: the decimal text of an integer.
#pragma once

#include <cstdint>
#include <string>

// Decimal text of a 32-bit integer, no leading spaces.
std::string Str(int32_t value);
std::string Str(int64_t value);
