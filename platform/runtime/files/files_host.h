// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Inside the file layer: paths opened beneath their drive's directory, the drives that tests hold,
// and removing a file by what it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/runtime/files/descriptor.h"
#include "platform/runtime/files/files.h"

namespace files {
// A drive letter's place in a table of 26: 0 for a or A, 25 for z or Z; -1 for anything else.
int LetterIndex(char letter);

// A drive's directory, open: the names of one translation all resolve beneath this one
// directory, whatever its setting or the link that names it point to meanwhile.
struct OpenDirectory : Descriptor {
    using Descriptor::Descriptor;
};

// A DOS path translated into its drive: the drive's host directory and the host names below it,
// separated by '/' (empty for the drive's root).
struct DrivePath {
    std::string Root;
    std::shared_ptr<const OpenDirectory> Directory; // Root, open, once the drive is found
    std::string Relative;
    char Drive = 0; // lower-case letter, also when the translation failed after naming it
    std::string Host() const { return Relative.empty() ? Root : Root + "/" + Relative; }
};
// TranslatePath, giving the parts.
uint16_t TranslateInDrive(std::string_view dosPath, bool mustExist, DrivePath &path);

// The directory a test holds for the letter, and the host path it had when the hold began; null
// when no test holds the letter.
std::shared_ptr<const OpenDirectory> HeldDirectory(char letter, std::string &root);

// Opens relative beneath the drive's open directory: a symbolic link met on the way is followed
// only to a place inside it. Returns the descriptor, or -1 with errno (EXDEV where the path would
// lead out of the drive).
int OpenBeneath(const DrivePath &drive, const std::string &relative, int flags, mode_t mode = 0);
// The directory that holds path's last name, opened beneath its drive (O_PATH), and that name.
int OpenParentBeneath(const DrivePath &path, std::string &name);

// Whether OpenBeneath lets the kernel resolve (openat2 with RESOLVE_BENEATH) or walks the path
// one name at a time itself, as it does on kernels without openat2. Returns the previous choice.
bool UseKernelResolution(bool use);

// Removes name from directory only while it still names the file that device and inode say:
// another file moved onto the name since stays. Only async-signal-safe calls (fstatat, unlinkat),
// for the signal handler; errno tells why a removal Failed.
Removal RemoveIfSame(int directory, const char *name, uint64_t device, uint64_t inode);
} // namespace files
