// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The run-time error an operation raises, for suites that check error numbers.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/runtime/errors/run_error.h"

// The number of the run-time error that operation raises, or 0 when it raises none.
template <typename Operation> uint16_t ErrorOf(Operation &&operation) {
    try {
        std::forward<Operation>(operation)();
    } catch (const RunTimeError &error) {
        return error.Code;
    }
    return 0;
}
