// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Str: decimal text of a 32-bit integer.
#include <string>

#include "platform/runtime/core/dos.h"

std::string Str(int32_t value) { return std::to_string(value); }

std::string Str(int64_t value) { return std::to_string(value); }
