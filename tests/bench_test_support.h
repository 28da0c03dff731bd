// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the disk-test suites share: a fresh headless machine in the graphics mode with the
// application state at its defaults (and no planned file faults: the machine's reset clears them);
// the same ready for a real run of any test on temporary drives.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "appstate/app_state.h"
#include "drive_test_support.h"
#include "graphics_test_support.h"

namespace bench_test {

inline void StartBenchMachine() {
    StartGraphicsMachine();
    ClearAppState();
    InitAppState();
}

// The size of the file a real run's CD tests find on D:.
constexpr uintmax_t CdTestFileBytes = 2100000;

// A fresh machine whose A:, C: and D: are temporary directories of drives (D: with a file for the
// CD tests), the door of device open and the hard-disk file blocks long, keeping no history:
// ready for a real run of device's tests. Returns the drives' root.
inline std::filesystem::path ReadyForARealRun(TemporaryDrives &drives, std::string_view label,
                                              std::string_view device, uint16_t blocks) {
    StartBenchMachine();
    const std::filesystem::path root = drives.Make(label);
    for (const char letter : {'a', 'c', 'd'})
        drives.Map(letter);
    MakeSparseFile(root / "d" / "big.dat", CdTestFileBytes);
    setenv("KORVENA_HISTORY", "off", 1);
    App.HddBlocks = blocks;
    App.DoorMode = device;
    return root;
}

} // namespace bench_test
