// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Directory search: FindFirst reads the directory once, FindNext steps through it, looking at
// each entry's attributes only when it comes up.
#include "platform/runtime/files/find_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/runtime/core/run_time.h"
#include "platform/runtime/drives/descriptor.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/drives/drives_listing.h"
#include "platform/runtime/drives/files_beneath.h"
#include "platform/runtime/errors/run_error.h"

struct SearchListing {
    std::vector<drives::DirectoryEntry> Entries; // those matching the pattern, in name order
    Descriptor Directory;  // held open: each entry's look-up then skips the walk down the path
    files::DrivePath Path; // of the directory, for following a link beneath the drive
};

namespace {

constexpr uint8_t ReadOnlyAttribute = 0x01;
constexpr uint8_t HiddenAttribute = 0x02;
constexpr uint8_t DirectoryAttribute = 0x10;

// A name or pattern in the 11 characters of a directory entry: eight of name, three of
// extension, blank-padded; '*' fills the rest of its field with '?'.
std::string EntryForm(std::string_view name) {
    std::string form(11, ' ');
    const std::size_t dot = name.find('.');
    const std::string_view fields[2] = {name.substr(0, dot), dot == std::string_view::npos
                                                                 ? std::string_view()
                                                                 : name.substr(dot + 1)};
    const std::size_t starts[2] = {0, 8}, widths[2] = {8, 3};
    for (int f = 0; f < 2; ++f) {
        const std::string upper = drives::UpperAscii(fields[f]);
        for (std::size_t i = 0; i < widths[f] && i < upper.size(); ++i) {
            if (upper[i] == '*') {
                std::fill(form.begin() + starts[f] + i, form.begin() + starts[f] + widths[f], '?');
                break;
            }
            form[starts[f] + i] = upper[i];
        }
    }
    return form;
}

bool Matches(const std::string &pattern, const std::string &name) {
    for (std::size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i])
            return false;
    return true;
}

// Modification time in the packed DOS form: date in the high word, time in the low word.
int32_t PackedTime(time_t modified) {
    tm local{};
    localtime_r(&modified, &local);
    if (local.tm_year < 80)
        return (1 << 5 | 1) << 16; // before DOS's epoch: 1 January 1980
    const uint32_t date = uint32_t(local.tm_year - 80) << 9 | uint32_t(local.tm_mon + 1) << 5 |
                          uint32_t(local.tm_mday);
    const uint32_t time =
        uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
    return static_cast<int32_t>(date << 16 | time);
}

// What an entry is; a symbolic link counts as what it leads to inside the drive.
bool EntryStatus(const SearchListing &listing, const std::string &name, struct stat &status) {
    if (fstatat(listing.Directory.Handle, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISLNK(status.st_mode))
        return true;
    const std::string relative =
        listing.Path.Relative.empty() ? name : listing.Path.Relative + "/" + name;
    const Descriptor target(files::OpenBeneath(listing.Path, relative, O_PATH | O_CLOEXEC));
    return target.Handle >= 0 && fstat(target.Handle, &status) == 0;
}

// Moves to the next entry the attribute admits; the record keeps its fields when none is left.
void Advance(SearchRec &rec) {
    const std::vector<drives::DirectoryEntry> *entries =
        rec.Listing ? &rec.Listing->Entries : nullptr;
    while (entries && rec.Next < entries->size()) {
        const drives::DirectoryEntry &entry = (*entries)[rec.Next++];
        const bool hidden = entry.HostName[0] == '.';
        if (hidden && !(rec.SearchAttr & HiddenAttribute))
            continue;
        if (entry.Type == DT_DIR && !(rec.SearchAttr & DirectoryAttribute))
            continue;
        struct stat status {};
        if (!EntryStatus(*rec.Listing, entry.HostName, status))
            continue; // gone since the listing, a dangling link or one leading out of the drive
        uint8_t attr = 0;
        if (S_ISDIR(status.st_mode)) {
            if (!(rec.SearchAttr & DirectoryAttribute))
                continue;
            attr = DirectoryAttribute;
        } else if (S_ISREG(status.st_mode)) {
            attr = Archive | ((status.st_mode & S_IWUSR) ? 0 : ReadOnlyAttribute);
        } else {
            continue; // devices, pipes and sockets are no files to DOS
        }
        rec.Attr = attr | (hidden ? HiddenAttribute : 0);
        rec.Time = PackedTime(status.st_mtime);
        rec.Size = status.st_size >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(status.st_size);
        rec.Name = entry.DosName;
        RunTime.DosError = 0;
        return;
    }
    RunTime.DosError = DosErrorCode::NoMoreFiles;
}

// The search's directory and pattern: "d:\*.*" gives "d:\" and "*.*".
uint16_t OpenSearch(std::string_view pattern, files::DrivePath &directory, std::string &names) {
    std::size_t cut = pattern.find_last_of("\\/");
    std::string directoryPath;
    if (cut != std::string_view::npos) {
        names = pattern.substr(cut + 1);
        // The root keeps its separator; a sub-directory is named without one.
        const bool root = cut == 0 || (cut == 2 && pattern[1] == ':');
        directoryPath = pattern.substr(0, root ? cut + 1 : cut);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        names = pattern.substr(2);
        directoryPath = pattern.substr(0, 2);
    } else {
        names = pattern;
    }
    if (names.empty())
        return DosErrorCode::PathNotFound;
    for (char c : names)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("\"/:<>\\|").find(c) != std::string_view::npos)
            return DosErrorCode::PathNotFound;
    const uint16_t code = files::TranslateInDrive(directoryPath, true, directory);
    return code == DosErrorCode::FileNotFound ? DosErrorCode::PathNotFound : code;
}

} // namespace

void FindFirst(std::string_view pattern, uint8_t attribute, SearchRec &rec) {
    rec.Listing.reset();
    rec.Next = 0;
    files::DrivePath directory;
    std::string names;
    if (const uint16_t code = OpenSearch(pattern, directory, names)) {
        RunTime.DosError = static_cast<int16_t>(code);
        return;
    }
    auto listing = std::make_shared<SearchListing>();
    listing->Directory = Descriptor(
        files::OpenBeneath(directory, directory.Relative, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<drives::DirectoryEntry> entries;
    const int error =
        listing->Directory.Handle < 0
            ? errno
            : drives::ListDirectory(fcntl(listing->Directory.Handle, F_DUPFD_CLOEXEC, 0), entries);
    if (error) {
        RunTime.DosError = static_cast<int16_t>(error == ENOENT || error == ENOTDIR
                                                    ? DosErrorCode::PathNotFound
                                                    : files::ErrorFromErrno(error, true));
        return;
    }
    listing->Path = directory;
    const std::string form = EntryForm(names);
    for (drives::DirectoryEntry &entry : entries)
        if (Matches(form, EntryForm(entry.DosName)))
            listing->Entries.push_back(std::move(entry));
    rec.Directory = directory.Host();
    rec.Pattern = drives::UpperAscii(names);
    rec.SearchAttr = attribute;
    rec.Listing = std::move(listing);
    Advance(rec);
}

void FindNext(SearchRec &rec) { Advance(rec); }
