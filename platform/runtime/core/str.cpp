// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Str: the decimal text of an integer.
#include "platform/runtime/core/str.h"

#include <string>

std::string Str(int32_t value) { return std::to_string(value); }

std::string Str(int64_t value) { return std::to_string(value); }
