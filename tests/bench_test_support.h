// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the disk-test suites share: a fresh headless machine in the graphics mode with the
// application state at its defaults (and no planned file faults: the machine's reset clears them).
#pragma once

#include "appstate/app_state.h"
#include "graphics_test_support.h"

namespace bench_test {

inline void StartBenchMachine() {
    StartGraphicsMachine();
    ClearAppState();
    InitAppState();
}

} // namespace bench_test
