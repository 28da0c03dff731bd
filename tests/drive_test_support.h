// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A fresh temporary directory for one test's drives: made by mkdtemp under $TMPDIR (or /tmp),
// removed with everything in it when the test is done.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"

class TemporaryDrives {
public:
    TemporaryDrives() = default;
    TemporaryDrives(const TemporaryDrives &) = delete;
    TemporaryDrives &operator=(const TemporaryDrives &) = delete;
    ~TemporaryDrives() { Remove(); }

    // Where temporary directories go: $TMPDIR when it is set and not empty, else /tmp.
    static std::filesystem::path Parent() {
        const char *directory = std::getenv("TMPDIR");
        return std::filesystem::absolute(directory && *directory ? directory : "/tmp");
    }

    // Makes parent/korvena-<label>-XXXXXX, in place of any made before, and returns it. A failed
    // mkdtemp throws, so the test stops in its SetUp with the reason.
    const std::filesystem::path &Make(std::string_view label,
                                      const std::filesystem::path &parent = Parent()) {
        Remove();
        std::string pattern = (parent / ("korvena-" + std::string(label) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make the temporary directory " + pattern + ": " +
                                     std::strerror(errno));
        root_ = pattern;
        return root_;
    }

    const std::filesystem::path &Root() const { return root_; }

    // Makes the directory (root/<letter> unless given) and maps the drive letter to it.
    std::filesystem::path Map(char letter, std::filesystem::path directory = {}) const {
        if (directory.empty())
            directory = root_ / std::string(1, letter);
        std::filesystem::create_directories(directory);
        SetDrive(letter, directory.string());
        return directory;
    }

private:
    void Remove() {
        if (root_.empty())
            return;
        std::error_code error;
        std::filesystem::remove_all(root_, error);
        if (error)
            ADD_FAILURE() << "cannot remove " << root_ << ": " << error.message();
        root_.clear();
    }

    std::filesystem::path root_;
};

// A file of that size made of a hole, so a large CD image costs no disk.
inline void MakeSparseFile(const std::filesystem::path &path, uintmax_t size) {
    { std::ofstream create(path); }
    std::filesystem::resize_file(path, size);
}
