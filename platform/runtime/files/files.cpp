// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Files with record sizes on the host: open, position, transfer, close, each with the I/O check.
// Closing a written file flushes it to the device, and opening an existing file drops its cached
// pages (a created or emptied one has none), so the benchmarks time the device and not the page
// cache; the drop lies before a test starts its stopwatch, never inside a timed phase.
#include "platform/runtime/files/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/runtime/drives/descriptor.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/drives/files_beneath.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/fault_plan.h"

namespace {

using files::ErrorFromErrno;
namespace code = DosErrorCode;

// The host's ways of saying that the device has no room for more.
bool DeviceFull(int hostErrno) {
    return hostErrno == ENOSPC || hostErrno == EDQUOT || hostErrno == EFBIG;
}

// Reads up to size bytes, stopping only at the end of the file or on an error.
std::size_t ReadFully(int handle, void *buffer, std::size_t size, int &error) {
    std::size_t done = 0;
    error = 0;
    while (done < size) {
        const ssize_t n = read(handle, static_cast<char *>(buffer) + done,
                               std::min<std::size_t>(size - done, INT_MAX));
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            break;
        else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    return done;
}

uint64_t pageDrops = 0;

uint16_t CloseHandle(File &file) {
    const fault_plan::Fault fault = fault_plan::Next(FileOperation::Close);
    // The directory closes after the file, at the end.
    const Descriptor directory(std::exchange(file.Directory, -1));
    Descriptor handle(std::exchange(file.Handle, -1));
    uint16_t result = 0;
    // EINVAL: the host file cannot be synchronised; nothing to flush.
    if (file.Written && fsync(handle.Handle) != 0 && errno != EINVAL)
        result = ErrorFromErrno(errno, false);
    if (fault.HostErrno && !result)
        result = ErrorFromErrno(fault.HostErrno, false);
    if (handle.Close() != 0 && errno != EINTR && !result)
        result = ErrorFromErrno(errno, false);
    file.Written = false;
    file.ReadOnly = false;
    return result;
}

// A name is looked at before anything behind it is opened: opened as a path only (O_PATH), it
// opens nothing, where opening a device node can act (a tape rewinds, a watchdog arms), a pipe
// can block and a socket cannot be opened at all. Only a regular file is then opened for its I/O,
// through the descriptor that looked at it, never by its name again. Alone: no other name (hard
// link) leads to it.
bool RegularFile(int handle, bool alone) {
    struct stat status {};
    return fstat(handle, &status) == 0 && S_ISREG(status.st_mode) &&
           (!alone || status.st_nlink <= 1);
}

int OpenLookedAt(int pathHandle, int flags) {
    const std::string path = "/proc/self/fd/" + std::to_string(pathHandle);
    return open(path.c_str(), flags | O_CLOEXEC);
}

// Opens the file to be written, creating it, then empties it; directory receives the directory
// holding it. Never through a symbolic link or into a file with other names (hard links): the
// write would change what lies behind them, maybe outside the drive. Such a file is refused as
// it was, as is anything but a regular file, which is no file to DOS.
uint16_t OpenForWriting(const files::DrivePath &path, int &handle, int &directory) {
    std::string name;
    Descriptor parent(files::OpenParentBeneath(path, name));
    if (parent.Handle < 0)
        return ErrorFromErrno(errno, false);
    // A name that comes or goes between the look and the open is looked at again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Descriptor look(openat(parent.Handle, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (look.Handle < 0 && errno != ENOENT)
            return ErrorFromErrno(errno, false);
        Descriptor opened;
        if (look.Handle < 0) {
            // Nothing has the name: a new file, which nothing else can have become meanwhile.
            opened = Descriptor(openat(parent.Handle, name.c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (opened.Handle < 0 && errno == EEXIST)
                continue;
            if (opened.Handle < 0)
                return ErrorFromErrno(errno, false);
        } else {
            // O_NOFOLLOW: a link is looked at itself, and is no regular file.
            if (!RegularFile(look.Handle, true))
                return code::AccessDenied;
            opened = Descriptor(OpenLookedAt(look.Handle, O_RDWR));
            if (opened.Handle < 0)
                return ErrorFromErrno(errno, false);
            // A second name made since the look counts as much as one made before it.
            if (!RegularFile(opened.Handle, true))
                return code::AccessDenied;
            if (ftruncate(opened.Handle, 0) != 0)
                return ErrorFromErrno(errno, false);
        }
        handle = opened.Release();
        directory = parent.Release();
        return 0;
    }
    return code::AccessDenied; // the name keeps changing under the open
}

// Opens an existing regular file for reading and writing, else for reading only.
uint16_t OpenExisting(const files::DrivePath &path, int &handle, bool &readOnly) {
    Descriptor look(files::OpenBeneath(path, path.Relative, O_PATH | O_CLOEXEC));
    if (look.Handle < 0)
        return ErrorFromErrno(errno, false);
    if (!RegularFile(look.Handle, false))
        return code::AccessDenied;
    readOnly = false;
    handle = OpenLookedAt(look.Handle, O_RDWR);
    if (handle < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        handle = OpenLookedAt(look.Handle, O_RDONLY);
        readOnly = true;
    }
    return handle < 0 ? ErrorFromErrno(errno, false) : 0;
}

uint16_t Open(File &file, uint16_t recordSize, bool create) {
    if (file.Handle >= 0)
        if (const uint16_t result = CloseHandle(file))
            return result;
    if (file.Name.Empty())
        return code::FileNotAssigned;
    if (recordSize == 0)
        return code::RangeCheck;
    files::DrivePath path;
    const uint16_t translated = files::TranslateInDrive(file.Name.View(), !create, path);
    file.Drive = path.Drive;
    if (translated)
        return translated;
    if (const fault_plan::Fault fault = fault_plan::Next(FileOperation::Open); fault.HostErrno)
        return ErrorFromErrno(fault.HostErrno, false);

    bool readOnly = false;
    int handle = -1, directory = -1;
    if (const uint16_t result =
            create ? OpenForWriting(path, handle, directory) : OpenExisting(path, handle, readOnly))
        return result;
    if (create) {
        struct stat status {};
        fstat(handle, &status);
        file.Device = status.st_dev;
        file.Inode = status.st_ino;
    }
    // Emptying a file discards its cached pages already; a file opened as it is keeps them
    // from its last write or read until they are dropped here.
    if (!create) {
        posix_fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
        ++pageDrops;
    }
    file.Handle = handle;
    file.Directory = directory;
    file.RecordSize = recordSize;
    file.Written = create; // the truncation or creation is flushed at Close too
    file.ReadOnly = readOnly;
    file.HostPath = path.Host();
    return 0;
}

uint16_t Transfer(File &file, void *buffer, uint16_t count, bool wholeCount, uint16_t &result) {
    result = 0;
    if (file.Handle < 0)
        return code::FileNotOpen;
    if (const fault_plan::Fault fault = fault_plan::Next(FileOperation::Read); fault.HostErrno)
        return ErrorFromErrno(fault.HostErrno, true);
    const std::size_t size = std::size_t(count) * file.RecordSize;
    int error = 0;
    const std::size_t done = ReadFully(file.Handle, buffer, size, error);
    result = static_cast<uint16_t>(done / file.RecordSize);
    if (error)
        return ErrorFromErrno(error, true);
    return wholeCount && done < size ? code::DiskReadError : 0;
}

uint16_t Write(File &file, const void *buffer, uint16_t count, uint16_t &result) {
    result = 0;
    if (file.Handle < 0)
        return code::FileNotOpen;
    if (file.ReadOnly)
        return code::AccessDenied;
    const fault_plan::Fault fault = fault_plan::Next(FileOperation::Write);
    if (fault.HostErrno && !fault.ShortWrite)
        return ErrorFromErrno(fault.HostErrno, false);
    std::size_t size = std::size_t(count) * file.RecordSize;
    if (fault.ShortWrite)
        size = std::min<std::size_t>(size, fault.ShortBytes);
    std::size_t done = 0;
    int error = 0;
    if (size > 0)
        file.Written = true;
    while (done < size) {
        const ssize_t n = write(file.Handle, static_cast<const char *>(buffer) + done,
                                std::min<std::size_t>(size - done, INT_MAX));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    if (!error && fault.ShortWrite)
        error = fault.HostErrno;
    result = static_cast<uint16_t>(done / file.RecordSize);
    // A device that filled up part-way leaves a short count, as DOS does; any other failure,
    // or one before anything moved, is the error itself, not a full disk.
    if (error && (done == 0 || !DeviceFull(error)))
        return ErrorFromErrno(error, false);
    return 0;
}

} // namespace

void Assign(File &file, std::string_view name) { file.Name = name; }

uint64_t PageDrops() { return pageDrops; }

void RaiseFileError(uint16_t code, const File &file, const char *operation, Where where) {
    RunTimeError error = RunError(code, where);
    error.DosPath = file.Name.View();
    error.Operation = operation;
    if (file.Handle >= 0 && !file.HostPath.empty()) {
        error.HostPath = file.HostPath;
        error.Drive = file.Drive;
    } else {
        error.HostPath = HostPathFor(error.DosPath, &error.Drive);
    }
    throw error;
}

namespace {
// The I/O check, naming the file in the error.
void FileCheck(uint16_t result, const File &file, const char *operation, Where where) {
    if (result != 0)
        RaiseFileError(result, file, operation, where);
}
} // namespace

void Reset(File &file, uint16_t recordSize, Where where) {
    FileCheck(Open(file, recordSize, false), file, "open", where);
}

void Rewrite(File &file, uint16_t recordSize, Where where) {
    FileCheck(Open(file, recordSize, true), file, "create", where);
}

void Seek(File &file, int32_t record, Where where) {
    uint16_t result = 0;
    if (file.Handle < 0)
        result = code::FileNotOpen;
    else if (const fault_plan::Fault fault = fault_plan::Next(FileOperation::Seek); fault.HostErrno)
        result = ErrorFromErrno(fault.HostErrno, false);
    else if (lseek(file.Handle, off_t(record) * file.RecordSize, SEEK_SET) < 0)
        result = ErrorFromErrno(errno, false);
    FileCheck(result, file, "seek in", where);
}

int32_t FileSize(File &file, Where where) {
    uint16_t result = 0;
    struct stat status {};
    if (file.Handle < 0)
        result = code::FileNotOpen;
    else if (const fault_plan::Fault fault = fault_plan::Next(FileOperation::Seek); fault.HostErrno)
        result = ErrorFromErrno(fault.HostErrno, false);
    else if (fstat(file.Handle, &status) != 0)
        result = ErrorFromErrno(errno, false);
    FileCheck(result, file, "measure", where);
    return static_cast<int32_t>(std::min<off_t>(status.st_size / file.RecordSize, INT32_MAX));
}

void ReadRecords(File &file, void *records, uint16_t count, Where where) {
    uint16_t moved = 0;
    FileCheck(Transfer(file, records, count, true, moved), file, "read", where);
}

void BlockRead(File &file, void *buffer, uint16_t count, uint16_t &result, Where where) {
    FileCheck(Transfer(file, buffer, count, false, result), file, "read", where);
}

void BlockWrite(File &file, const void *buffer, uint16_t count, uint16_t &result, Where where) {
    FileCheck(Write(file, buffer, count, result), file, "write", where);
}

void Close(File &file, Where where) {
    FileCheck(file.Handle < 0 ? code::FileNotOpen : CloseHandle(file), file, "close", where);
}

void Erase(File &file, Where where) {
    uint16_t result = 0;
    files::DrivePath path;
    std::string name;
    if (file.Name.Empty()) {
        result = code::FileNotAssigned;
    } else if (!(result = files::TranslateInDrive(file.Name.View(), true, path))) {
        // The name itself goes, never what a link of that name leads to.
        const Descriptor parent(files::OpenParentBeneath(path, name));
        if (parent.Handle < 0 || unlinkat(parent.Handle, name.c_str(), 0) != 0)
            result = ErrorFromErrno(errno, false);
    }
    IoCheck(result, where);
}

Removal RemoveCreatedFile(const File &file) {
    files::DrivePath path;
    std::string name;
    if (file.Inode == 0 || file.Name.Empty())
        return Removal::Failed; // no file made by Rewrite to know it by
    if (const uint16_t code = files::TranslateInDrive(file.Name.View(), true, path))
        return code == code::FileNotFound ? Removal::Gone : Removal::Failed;
    Descriptor parent(files::OpenParentBeneath(path, name));
    if (parent.Handle < 0)
        return Removal::Failed;
    return files::RemoveIfSame(parent.Handle, name.c_str(), file.Device, file.Inode);
}
