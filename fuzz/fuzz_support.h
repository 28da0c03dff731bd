// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the fuzz targets share: an invariant that stops the run when broken, and a temporary
// directory for the drives, removed when the fuzzer exits.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <source_location>
#include <string>
#include <system_error>

namespace fuzz {

// A broken invariant is a finding: abort, so libFuzzer keeps the input as a crash.
inline void Require(bool holds, const char *what,
                    std::source_location where = std::source_location::current()) {
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken at %s:%u: %s\n", where.file_name(),
                 unsigned(where.line()), what);
    std::abort();
}

// A fresh directory, gone at exit; in shared memory where there is some, since the file layer
// drops cached pages at every open and each input would otherwise be read from the disk.
inline const std::filesystem::path &ScratchDirectory(const char *name) {
    static std::filesystem::path directory;
    if (directory.empty()) {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
        directory = std::filesystem::canonical(mkdtemp(pattern.data()));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        });
    }
    return directory;
}

} // namespace fuzz
