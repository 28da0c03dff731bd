// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests' file: the room looked at, the file made through the file layer and watched,
// its blocks reserved, direct I/O asked for; written back and dropped before a buffered pass;
// removed by identity.
#include "bench/device/device_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <source_location>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/device/host_calls.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/drives/files_beneath.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/partial_file.h"

namespace device {

namespace {

std::string SizeText(uint64_t bytes) {
    char text[32];
    if (bytes >= (uint64_t(1) << 30))
        std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(uint64_t(1) << 30));
    else
        std::snprintf(text, sizeof text, "%llu MiB", (unsigned long long)(bytes >> 20));
    return text;
}

// Refuses the run before anything is written when the drive's file system has no room for the
// file and the margin. A file of the name left by a run that was killed outright is emptied by the
// run, and gives its blocks back. Where the file system says nothing of its room, the writes will.
void CheckRoom(char letter, const File &file, uint64_t fileBytes) {
    const std::string root = DriveDirectory(letter);
    uint64_t free = 0;
    if (root.empty() || Host().FreeBytes(root.c_str(), free) != 0)
        return;
    const std::string host = HostPathFor(file.Name.View());
    struct stat status {};
    if (!host.empty() && lstat(host.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_nlink == 1)
        free += uint64_t(status.st_blocks) * 512;
    const uint64_t margin = RoomMargin(fileBytes);
    if (free >= fileBytes + margin)
        return;
    RunTimeError error = RunError(DosErrorCode::DiskWriteError, std::source_location::current());
    error.DosPath = file.Name.View();
    error.Drive = char(letter | 0x20);
    error.HostPath = host;
    error.Operation = "make room for";
    const char upper = char(letter & ~0x20);
    error.Note = "Nothing was written: the file needs " + SizeText(fileBytes) + " and " +
                 SizeText(margin) + " to spare; " + upper + ": has " + SizeText(free) + " free.";
    throw error;
}

} // namespace

uint64_t RoomMargin(uint64_t fileBytes) { return (uint64_t(32) << 20) + fileBytes / 64; }

DeviceFile::DeviceFile(char letter, uint64_t fileBytes) {
    Assign(file_, std::string(1, letter) + ":\\" + std::string(FileName));
    CheckRoom(letter, file_, fileBytes);
    ExpectPartialFile(); // an ending signal from here on waits until the file is watched
    try {
        Rewrite(file_, 1);
    } catch (const RunTimeError &) {
        ForgetPartialFile();
        throw;
    }
    WatchPartialFile(file_);
    try {
        // Its blocks reserved now: a drive that fills meanwhile fails here, not part-way through,
        // and the file lies in as few pieces as the file system can give it.
        if (fallocate(file_.Handle, 0, 0, off_t(fileBytes)) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS)
            Raise(files::ErrorFromErrno(errno, false), "write");
    } catch (const RunTimeError &) {
        Remove();
        throw;
    }
    direct_ = Host().SetDirect(file_.Handle) == 0;
}

DeviceFile::~DeviceFile() { Remove(); }

void DeviceFile::ReadyForPass(bool random) {
    if (direct_)
        return;
    if (fdatasync(file_.Handle) != 0)
        Raise(files::ErrorFromErrno(errno, false), "write");
    posix_fadvise(file_.Handle, 0, 0, POSIX_FADV_DONTNEED);
    posix_fadvise(file_.Handle, 0, 0, random ? POSIX_FADV_RANDOM : POSIX_FADV_NORMAL);
}

void DeviceFile::Raise(uint16_t code, const char *operation) const {
    RaiseFileError(code, file_, operation);
}

Removal DeviceFile::Remove() {
    if (removed_)
        return Removal::Gone;
    removed_ = true;
    // It goes at once: nothing needs its bytes on the device.
    file_.Written = false;
    if (file_.Handle >= 0) {
        try {
            Close(file_);
        } catch (const RunTimeError &) {
            // The close of a file about to be removed: its own failure changes nothing.
        }
    }
    const Removal removal = RemoveCreatedFile(file_);
    ForgetPartialFile();
    return removal;
}

} // namespace device
