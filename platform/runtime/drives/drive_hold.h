// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test's hold on its drive: the drive's directory opened once, and locked.
#pragma once

#include <cstdint>
#include <source_location>

// A test holds its drive from its start to its end. The letter's directory is opened once, and
// every path on the letter resolves beneath that directory for as long as the hold lasts, even
// when the letter's setting, or the link it names, is pointed elsewhere meanwhile. The hold also
// locks the directory (flock), so that one test at a time runs on a drive, in this process or
// any other; the kernel drops the lock with a process that dies. A drive whose directory cannot
// be opened is not held: its files then fail as they would (drive not ready, ...).
// Returns 0, or 32 (sharing violation) when another test holds the drive.
uint16_t HoldDrive(char letter);
void ReleaseDrive(char letter);

// HoldDrive for a scope, raising its error with the drive in it.
class DriveHold {
public:
    explicit DriveHold(char letter, std::source_location where = std::source_location::current());
    ~DriveHold();
    DriveHold(const DriveHold &) = delete;
    DriveHold &operator=(const DriveHold &) = delete;

private:
    char letter_;
};
