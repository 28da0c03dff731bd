// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Inside the drive layer: a host directory read once, in host-name byte order, each entry with the
// DOS name it shows (its own spelling when that fits 8.3, else a NAME~N.EXT alias).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drives {

struct DirectoryEntry {
    std::string HostName;
    std::string DosName;    // unique within the directory, compared without case
    unsigned char Type = 0; // dirent d_type (DT_UNKNOWN when the file system does not say)
};

// Reads the directory open as directoryHandle, which it closes. Returns 0, or the errno of the
// failure.
int ListDirectory(int directoryHandle, std::vector<DirectoryEntry> &entries);

// A character DOS allows in a file name (ASCII only: host names are bytes of UTF-8).
bool IsDosNameCharacter(char c);
bool FitsDos83(std::string_view name);
std::string UpperAscii(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);

} // namespace drives
