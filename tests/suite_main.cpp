// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The suites' main: GoogleTest's, with the run history kept out of the user's. Every suite, run by
// CTest or by hand, writes the runs its tests make under the build tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv) {
    const std::string suite = std::filesystem::path(argv[0]).filename().string();
    const std::string state = std::string(KORVENA_BINARY_DIR) + "/test-state/" + suite;
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
