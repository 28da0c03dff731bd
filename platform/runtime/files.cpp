// Files with record sizes on the host: open, position, transfer, close, each with the I/O check.
// Closing a written file flushes it to the device, and opening an existing file drops its cached
// pages (a created or emptied one has none), so the benchmarks time the device and not the page
// cache; the drop lies before a test starts its stopwatch, never inside a timed phase.
#include "platform/runtime/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/fault_plan.h"
#include "platform/runtime/files_host.h"
#include "platform/runtime/run_error.h"

namespace files {

uint16_t ErrorFromErrno(int hostErrno, bool reading) {
    using namespace DosErrorCode;
    struct Mapping {
        int HostErrno;
        uint16_t Code;
    };
    static constexpr Mapping table[] = {
        {ENOENT, FileNotFound},     {ENOTDIR, PathNotFound},    {ENAMETOOLONG, PathNotFound},
        {ELOOP, PathNotFound},      {EMFILE, TooManyOpenFiles}, {ENFILE, TooManyOpenFiles},
        {EACCES, AccessDenied},     {EPERM, AccessDenied},      {EISDIR, AccessDenied},
        {ETXTBSY, AccessDenied},    {EEXIST, AccessDenied},     {EBADF, AccessDenied},
        {ENOSPC, DiskWriteError},   {EFBIG, DiskWriteError},    {EDQUOT, DiskWriteError},
        {EROFS, WriteProtected},    {ENODEV, DriveNotReady},    {ENXIO, DriveNotReady},
        {ENOMEDIUM, DriveNotReady}, {ESTALE, DriveNotReady},    {EINVAL, SeekError},
        {ESPIPE, SeekError},        {EXDEV, AccessDenied}, // a path leading out of its drive
    };
    if (hostErrno == EIO)
        return reading ? DataError : HardwareFailure;
    for (const Mapping &mapping : table)
        if (mapping.HostErrno == hostErrno)
            return mapping.Code;
    return HardwareFailure;
}

} // namespace files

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
    uint16_t result = 0;
    // EINVAL: the host file cannot be synchronised (a pipe or device); nothing to flush.
    if (file.Written && fsync(file.Handle) != 0 && errno != EINVAL)
        result = ErrorFromErrno(errno, false);
    if (fault.HostErrno && !result)
        result = ErrorFromErrno(fault.HostErrno, false);
    if (close(file.Handle) != 0 && errno != EINTR && !result)
        result = ErrorFromErrno(errno, false);
    file.Handle = -1;
    file.Written = false;
    file.ReadOnly = false;
    return result;
}

// Opened without blocking, so that a pipe in the drive cannot hang the open itself.
constexpr int OpenFlags = O_CLOEXEC | O_NONBLOCK;

// Opens the file to be written, creating it, then empties it. Never through a symbolic link or
// into a file with other names (hard links): the write would change what lies behind them, maybe
// outside the drive. Such a file is refused as it was, as is a directory, pipe or device, which
// are no files to DOS (and a pipe would hang the first read).
uint16_t OpenForWriting(const files::DrivePath &path, int &handle) {
    std::string name;
    const int parent = files::OpenParentBeneath(path.Root, path.Relative, name);
    if (parent < 0)
        return ErrorFromErrno(errno, false);
    handle = openat(parent, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | OpenFlags, 0644);
    const int error = errno;
    close(parent);
    if (handle < 0) // ELOOP: the name itself is a link
        return error == ELOOP ? code::AccessDenied : ErrorFromErrno(error, false);
    struct stat status {};
    uint16_t result = 0;
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink > 1)
        result = code::AccessDenied;
    else if (ftruncate(handle, 0) != 0)
        result = ErrorFromErrno(errno, false);
    if (result) {
        close(handle);
        handle = -1;
    }
    return result;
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
    int handle = -1;
    if (create) {
        if (const uint16_t result = OpenForWriting(path, handle))
            return result;
    } else {
        handle = files::OpenBeneath(path.Root, path.Relative, O_RDWR | OpenFlags);
        if (handle < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            handle = files::OpenBeneath(path.Root, path.Relative, O_RDONLY | OpenFlags);
            readOnly = true;
        }
        if (handle < 0)
            return ErrorFromErrno(errno, false);
        struct stat status {};
        if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(handle);
            return code::AccessDenied;
        }
    }
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    // Emptying a file discards its cached pages already; a file opened as it is keeps them
    // from its last write or read until they are dropped here.
    if (!create) {
        posix_fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
        ++pageDrops;
    }
    file.Handle = handle;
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
        const int parent = files::OpenParentBeneath(path.Root, path.Relative, name);
        if (parent < 0 || unlinkat(parent, name.c_str(), 0) != 0)
            result = ErrorFromErrno(errno, false);
        if (parent >= 0)
            close(parent);
    }
    IoCheck(result, where);
}
