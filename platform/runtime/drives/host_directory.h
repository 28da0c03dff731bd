// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Whether a host directory can serve as a drive, and if not why, in words a line can carry.
#pragma once

#include <string>

// Empty when path names a directory (through links); otherwise what is wrong with it, worded to
// follow "it" ("does not exist", "is a file, not a directory", "has a name too long for this
// computer", ...). hostErrno, when given, receives the failure's errno, or 0 when the name holds
// something other than a directory.
std::string DirectoryProblem(const std::string &path, int *hostErrno = nullptr);
