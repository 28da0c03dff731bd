// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Directory listings with DOS names: the 8.3 test and the NAME~N.EXT alias scheme.
#include "platform/runtime/drives/drives_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "platform/runtime/drives/descriptor.h"

namespace drives {

bool IsDosNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool FitsDos83(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3)
        return false;
    if (dot != std::string_view::npos && extension.empty())
        return false; // "NAME." would show a different spelling than the host's
    return std::all_of(base.begin(), base.end(), IsDosNameCharacter) &&
           std::all_of(extension.begin(), extension.end(), IsDosNameCharacter);
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

namespace {

// The allowed characters of text, upper-cased, at most limit of them.
std::string AllowedPart(std::string_view text, std::size_t limit) {
    std::string part;
    for (char c : text) {
        if (part.size() == limit)
            break;
        if (IsDosNameCharacter(c))
            part += c;
    }
    return UpperAscii(part);
}

// The alias basis of a host name: up to six characters of the name before its last dot and
// up to three of the extension after it. Leading dots do not start an extension.
void AliasBasis(std::string_view hostName, std::string &base, std::string &extension) {
    const std::size_t start = hostName.find_first_not_of('.');
    const std::string_view name =
        start == std::string_view::npos ? std::string_view() : hostName.substr(start);
    const std::size_t dot = name.rfind('.');
    base = AllowedPart(name.substr(0, dot), 6);
    extension = dot == std::string_view::npos ? "" : AllowedPart(name.substr(dot + 1), 3);
    if (base.empty())
        base = "FILE";
}

std::string AliasName(const std::string &base, const std::string &extension, uint32_t n) {
    const std::string tail = std::string(1, '~').append(std::to_string(n));
    const std::size_t keep = tail.size() >= 8 ? 0 : std::min(base.size(), 8 - tail.size());
    std::string alias = base.substr(0, keep) + tail;
    if (!extension.empty())
        alias += "." + extension;
    return alias;
}

} // namespace

int ListDirectory(int directoryHandle, std::vector<DirectoryEntry> &entries) {
    entries.clear();
    Descriptor handle(directoryHandle);
    DIR *directory = fdopendir(handle.Handle);
    if (!directory)
        return errno;
    handle.Release(); // closedir closes it
    errno = 0;
    while (const dirent *entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.push_back({entry->d_name, {}, entry->d_type});
        errno = 0;
    }
    const int readError = errno;
    closedir(directory);
    if (readError != 0)
        return readError;
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry &a, const DirectoryEntry &b) {
        return a.HostName < b.HostName;
    });

    // Host spellings that fit 8.3 keep their names (the first of names equal without case);
    // every other entry then gets the lowest free alias of its basis, in host-name order, so
    // the same directory contents always give the same names.
    std::unordered_set<std::string> taken;
    for (DirectoryEntry &entry : entries)
        if (FitsDos83(entry.HostName) && taken.insert(UpperAscii(entry.HostName)).second)
            entry.DosName = entry.HostName;
    std::unordered_map<std::string, uint32_t> nextNumber;
    for (DirectoryEntry &entry : entries) {
        if (!entry.DosName.empty())
            continue;
        std::string base, extension;
        AliasBasis(entry.HostName, base, extension);
        uint32_t &n = nextNumber[base + "." + extension];
        std::string alias;
        do
            alias = AliasName(base, extension, ++n);
        while (!taken.insert(alias).second);
        entry.DosName = alias;
    }
    return 0;
}

} // namespace drives
