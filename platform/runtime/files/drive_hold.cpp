// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test's hold on its drive: the letter's directory opened once, for every path on the letter
// while the test runs, and locked so that a second test on the same drive is refused.
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/files_host.h"

namespace {

struct Hold {
    std::shared_ptr<const files::OpenDirectory> Directory; // null: the letter is not held
    std::string Root;
};
std::array<Hold, 26> holds;

} // namespace

namespace files {

std::shared_ptr<const OpenDirectory> HeldDirectory(char letter, std::string &root) {
    const int index = files::LetterIndex(letter);
    if (index < 0 || !holds[index].Directory)
        return nullptr;
    root = holds[index].Root;
    return holds[index].Directory;
}

} // namespace files

uint16_t HoldDrive(char letter) {
    const int index = files::LetterIndex(letter);
    if (index < 0)
        return 0; // no drive: its paths are invalid anyway
    if (holds[index].Directory)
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
    holds[index] = {std::move(directory), root};
    return 0;
}

void ReleaseDrive(char letter) {
    const int index = files::LetterIndex(letter);
    if (index < 0 || !holds[index].Directory)
        return;
    // A search listing may keep the directory open a while longer; the lock ends now.
    flock(holds[index].Directory->Handle, LOCK_UN);
    holds[index] = {};
}

DriveHold::DriveHold(char letter, Where where) : letter_(letter) {
    if (const uint16_t code = HoldDrive(letter)) {
        RunTimeError error = RunError(code, where);
        error.Drive = static_cast<char>(letter | 0x20);
        error.HostPath = DriveDirectory(letter);
        throw error;
    }
}

DriveHold::~DriveHold() { ReleaseDrive(letter_); }
