// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test's hold on its drive: the letter's directory opened once, for every path on the letter
// while the test runs, and locked so that a second test on the same drive is refused.
#include "platform/runtime/drives/drive_hold.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include "platform/runtime/drives/drives.h"
#include "platform/runtime/drives/files_beneath.h"
#include "platform/runtime/errors/run_error.h"

uint16_t HoldDrive(char letter) {
    std::string held;
    if (files::LetterIndex(letter) < 0)
        return 0; // no drive: its paths are invalid anyway
    if (files::HeldDirectory(letter, held))
        return DosErrorCode::SharingViolation;
    const std::string root = DriveDirectory(letter);
    // Read-only, which a CD allows: flock needs no more, and it leaves nothing on the drive.
    const int handle = root.empty() ? -1 : open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return 0;
    auto directory = std::make_shared<const files::OpenDirectory>(handle);
    // A file system without flock (some network ones) is run on unlocked; only a lock that
    // another holder has refuses the test.
    if (flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return DosErrorCode::SharingViolation;
    files::SetHeldDirectory(letter, std::move(directory), root);
    return 0;
}

void ReleaseDrive(char letter) {
    std::string root;
    const std::shared_ptr<const files::OpenDirectory> directory =
        files::HeldDirectory(letter, root);
    if (!directory)
        return;
    // A search listing may keep the directory open a while longer; the lock ends now.
    flock(directory->Handle, LOCK_UN);
    files::SetHeldDirectory(letter, nullptr, {});
}

DriveHold::DriveHold(char letter, std::source_location where) : letter_(letter) {
    if (const uint16_t code = HoldDrive(letter)) {
        RunTimeError error = RunError(code, where);
        error.Drive = static_cast<char>(letter | 0x20);
        error.HostPath = DriveDirectory(letter);
        throw error;
    }
}

DriveHold::~DriveHold() { ReleaseDrive(letter_); }
