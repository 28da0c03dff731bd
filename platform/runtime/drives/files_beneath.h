// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Opening beneath a drive's open directory: a DOS path translated into its drive is opened there,
// and a symbolic link on the way never leads out of the drive. Also host errors as DOS numbers,
// and the removal of a name only while it holds a given file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/runtime/drives/descriptor.h"

// What became of a test's partial file.
enum class Removal : uint8_t {
    Removed,
    Gone,     // its name holds nothing
    Replaced, // its name holds another file now, which stays
    Failed,
};

namespace files {

// The DOS error number of a host errno, as every file operation gives it; reading: the failure
// came from reading data (EIO is then a data error, else a hardware one).
uint16_t ErrorFromErrno(int hostErrno, bool reading);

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
