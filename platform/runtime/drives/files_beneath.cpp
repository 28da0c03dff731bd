// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Opening beneath a drive's open directory: a symbolic link inside a drive may lead to another
// place in it, never out of it. The kernel checks that itself where it has openat2
// (RESOLVE_BENEATH); elsewhere, and for absolute links that RESOLVE_BENEATH refuses outright, the
// path is walked one name at a time with O_NOFOLLOW and each link is read and followed by hand.
// Also the removal of a name that must still hold a given file, and host errors as DOS numbers.
#include "platform/runtime/drives/files_beneath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/runtime/drives/descriptor.h"
#include "platform/runtime/errors/run_error.h"

namespace {

// openat2 is tried once on the first open: kernels before 5.6 lack it, and some sandboxes refuse
// calls they do not know with EPERM rather than ENOSYS.
enum class Resolution { Unprobed, Kernel, Walk };
Resolution resolution = Resolution::Unprobed;

constexpr int LinkLimit = 40; // links followed in one path, as the kernel allows

int Fail(int error) {
    errno = error;
    return -1;
}

// The names of a path in order; empty names and "." say nothing.
void PushNames(std::deque<std::string> &names, std::string_view path) {
    std::deque<std::string> front;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".")
            front.emplace_back(name);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    names.insert(names.begin(), front.begin(), front.end());
}

int KernelOpen(int rootHandle, const std::string &relative, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char *path = relative.empty() ? "." : relative.c_str();
    // EAGAIN: a rename raced with a "..", and the kernel could not be sure it stayed beneath.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const long handle = syscall(SYS_openat2, rootHandle, path, &how, sizeof how);
        if (handle >= 0 || errno != EAGAIN)
            return static_cast<int>(handle);
    }
    return -1;
}

// Whether path lies in directory by its spelling; below is the rest of it.
bool Below(std::string directory, const std::string &path, std::string &below) {
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    if (directory == "/") {
        below = path;
        return true;
    }
    if (directory.empty() || path.compare(0, directory.size(), directory) != 0 ||
        (path.size() > directory.size() && path[directory.size()] != '/'))
        return false;
    below = path.substr(directory.size());
    return true;
}

// An absolute link's target as a path below the drive (as its setting names it, or where its
// open directory lies now), or false when it lies outside. Its ".." are still walked, so they
// cannot climb out.
bool InsideRoot(int rootHandle, const std::string &root, const std::string &target,
                std::string &below) {
    if (Below(root, target, below))
        return true;
    char resolved[PATH_MAX];
    const std::string open = "/proc/self/fd/" + std::to_string(rootHandle);
    return realpath(open.c_str(), resolved) && Below(resolved, target, below);
}

int WalkOpen(int rootHandle, const std::string &root, const std::string &relative, int flags,
             mode_t mode) {
    std::vector<Descriptor> directories; // below the root, the deepest last
    auto current = [&] { return directories.empty() ? rootHandle : directories.back().Handle; };

    std::deque<std::string> names;
    PushNames(names, relative);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == "..") {
            if (directories.empty())
                return Fail(EXDEV);
            directories.pop_back();
            continue;
        }
        const bool last = names.empty();
        // A name that is a link (now, or by the time it is opened) is read and followed here.
        char target[PATH_MAX];
        const ssize_t length = readlinkat(current(), name.c_str(), target, sizeof target);
        if (length < 0 && errno != EINVAL && errno != ENOENT)
            return -1;
        if (length < 0) {
            const int nameFlags =
                last ? (flags | O_NOFOLLOW) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            Descriptor opened(openat(current(), name.c_str(), nameFlags, mode));
            // O_NOFOLLOW says ELOOP, O_DIRECTORY ENOTDIR, and O_PATH opens the link itself.
            struct stat status {};
            const int error = errno;
            const bool becameLink =
                opened.Handle < 0
                    ? (error == ELOOP || error == ENOTDIR) &&
                          fstatat(current(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(status.st_mode)
                    : (flags & O_PATH) && fstat(opened.Handle, &status) == 0 &&
                          S_ISLNK(status.st_mode);
            if (!becameLink) {
                if (opened.Handle < 0)
                    return Fail(error);
                if (last)
                    return opened.Release();
                directories.push_back(std::move(opened));
                continue;
            }
            if (flags & O_NOFOLLOW && last)
                return Fail(ELOOP);
            names.push_front(name); // replaced by a link since it was read: read it again
        } else {
            if (last && (flags & O_NOFOLLOW))
                return Fail(ELOOP);
            if (static_cast<std::size_t>(length) == sizeof target)
                return Fail(ENAMETOOLONG);
            std::string linked(target, static_cast<std::size_t>(length));
            if (!linked.empty() && linked[0] == '/') {
                std::string below;
                if (!InsideRoot(rootHandle, root, linked, below))
                    return Fail(EXDEV);
                directories.clear();
                linked = below;
            }
            PushNames(names, linked);
        }
        if (++links > LinkLimit)
            return Fail(ELOOP);
    }
    // The path ends in the directory reached ("", or a link to a directory's "..").
    return openat(current(), ".", flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW), mode);
}

} // namespace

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

bool UseKernelResolution(bool use) {
    const bool previous = resolution != Resolution::Walk;
    resolution = use ? Resolution::Unprobed : Resolution::Walk;
    return previous;
}

int OpenBeneath(const DrivePath &drive, const std::string &relative, int flags, mode_t mode) {
    if (!drive.Directory)
        return Fail(ENOENT);
    const int rootHandle = drive.Directory->Handle;
    if (resolution == Resolution::Unprobed) {
        Descriptor probe(KernelOpen(rootHandle, "", O_PATH | O_CLOEXEC, 0));
        resolution = probe.Handle >= 0 ? Resolution::Kernel : Resolution::Walk;
    }
    if (resolution == Resolution::Kernel) {
        const int handle = KernelOpen(rootHandle, relative, flags, mode);
        // EXDEV: RESOLVE_BENEATH refuses every absolute link, also one that leads back inside.
        if (handle >= 0 || errno != EXDEV)
            return handle;
    }
    return WalkOpen(rootHandle, drive.Root, relative, flags, mode);
}

int OpenParentBeneath(const DrivePath &path, std::string &name) {
    const std::string &relative = path.Relative;
    const std::size_t slash = relative.rfind('/');
    name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return Fail(EISDIR);
    const std::string parent =
        slash == std::string::npos ? std::string() : relative.substr(0, slash);
    return OpenBeneath(path, parent, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

Removal RemoveIfSame(int directory, const char *name, uint64_t device, uint64_t inode) {
    struct stat status {};
    if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Removal::Gone : Removal::Failed;
    if (status.st_dev != device || status.st_ino != inode)
        return Removal::Replaced;
    // Another file moved onto the name between the look and the removal would still go: the
    // host removes names only, and this is as close as a name can be checked.
    if (unlinkat(directory, name, 0) == 0)
        return Removal::Removed;
    return errno == ENOENT ? Removal::Gone : Removal::Failed;
}

} // namespace files
