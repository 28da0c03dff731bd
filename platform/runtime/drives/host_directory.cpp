// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Why a host directory cannot be a drive: each host failure in its own words, so that a name too
// long or a loop of links is never reported as a missing directory.
#include "platform/runtime/drives/host_directory.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::string DirectoryProblem(const std::string &path, int *hostErrno) {
    struct stat status {};
    const int error = stat(path.c_str(), &status) == 0 ? 0 : errno;
    if (hostErrno)
        *hostErrno = error;
    switch (error) {
    case 0:
        break;
    case ENOENT:
        return "does not exist";
    case ENOTDIR:
        return "lies under a file that is not a directory";
    case ENAMETOOLONG:
        return "has a name too long for this computer";
    case ELOOP:
        return "leads through too many symbolic links";
    case EACCES:
        return "cannot be reached: permission denied";
    default:
        return std::string("cannot be looked at: ") + std::strerror(error);
    }
    if (S_ISDIR(status.st_mode))
        return "";
    if (S_ISREG(status.st_mode))
        return "is a file, not a directory";
    return "is a device, FIFO or socket, not a directory";
}
