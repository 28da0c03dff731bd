// What the disk-test suites share: a fresh headless machine in the graphics mode with the
// application state at its defaults (and no planned file faults: the machine's reset clears them).
#pragma once

#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/app_state.h"

namespace bench_test {

inline void StartBenchMachine() {
    headless::Reset();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    ClearAppState();
    InitAppState();
}

} // namespace bench_test
