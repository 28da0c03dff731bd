// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Pictures of the screen: the framebuffer or the window's shown frame as a 16-colour PNG. A picture
// goes into a new file beside its name and takes the name only when it is whole on the device, so
// a failed picture leaves what was there; only a regular file is ever replaced, and the program
// removes nothing but the new file it made itself.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/runtime/drives/descriptor.h"
#include "platform/runtime/errors/printable.h"
#include "platform/runtime/options/program_name.h"

namespace {

void Complain(const std::string &path, const std::string &why) {
    std::fprintf(stderr, "%s: cannot write the picture %s: %s\n", ProgramName(),
                 Printable(path).c_str(), why.c_str());
}

const char *KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The file the picture replaces, when there is one: its name (a symbolic link's target) and what
// it was when looked at, so that the rename takes the name from that file and nothing else.
struct Target {
    std::string Path;
    bool Exists = false;
    struct stat Status {};
};

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Looks at the name without opening it (opening a FIFO would wait, a device could act). A link
// is followed to the regular file it leads to, which is replaced while the link stays; any other
// kind of file is refused and left.
bool LookAtTarget(const std::string &path, Target &target) {
    target.Path = path;
    if (lstat(path.c_str(), &target.Status) != 0) {
        if (errno == ENOENT)
            return true; // a new name; whether its directory exists the new file's open says
        Complain(path, std::strerror(errno));
        return false;
    }
    if (S_ISLNK(target.Status.st_mode)) {
        char *resolved = realpath(path.c_str(), nullptr);
        if (!resolved) {
            Complain(path, std::string("it is a symbolic link that leads to no file (") +
                               std::strerror(errno) + "); it is left as it was");
            return false;
        }
        target.Path = resolved;
        std::free(resolved);
        if (lstat(target.Path.c_str(), &target.Status) != 0) {
            Complain(path, std::strerror(errno));
            return false;
        }
    }
    if (!S_ISREG(target.Status.st_mode)) {
        Complain(path, std::string("it is ") + KindOf(target.Status.st_mode) +
                           ", not a regular file; it is left as it was");
        return false;
    }
    target.Exists = true;
    return true;
}

std::string DirectoryOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file of a name nobody else holds, in the target's directory (a rename only moves a name
// within one file system).
int CreateNewFile(const std::string &directory, std::string &name) {
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = directory + "/.korvena-picture-" + std::to_string(getpid()) + "-" +
               std::to_string(counter++) + ".tmp";
        const int handle = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0 || errno != EEXIST)
            return handle;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int handle, const std::vector<uint8_t> &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(handle, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            errno = EIO;
        if (n <= 0 && errno != EINTR)
            return false;
    }
    return true;
}

// Gives the whole picture the target's name: a new name only if nobody took it meanwhile, an
// existing one only while it still holds the file that was looked at.
bool TakeName(const std::string &newFile, const Target &target) {
    if (!target.Exists) {
        if (renameat2(AT_FDCWD, newFile.c_str(), AT_FDCWD, target.Path.c_str(), RENAME_NOREPLACE) ==
            0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without RENAME_NOREPLACE: the name is looked at once more.
        struct stat status {};
        if (lstat(target.Path.c_str(), &status) == 0) {
            errno = EEXIST;
            return false;
        }
        return rename(newFile.c_str(), target.Path.c_str()) == 0;
    }
    struct stat status {};
    if (lstat(target.Path.c_str(), &status) != 0)
        return false;
    if (!S_ISREG(status.st_mode) || !SameFile(status, target.Status)) {
        errno = EEXIST;
        return false;
    }
    return rename(newFile.c_str(), target.Path.c_str()) == 0;
}

std::vector<uint8_t> EncodePng(const uint8_t *pixels, std::string &problem) {
    uint8_t colourMap[16 * 3];
    for (uint8_t index = 0; index < 16; ++index) {
        uint32_t rgb = PaletteRgb(index);
        colourMap[index * 3] = uint8_t(rgb >> 16);
        colourMap[index * 3 + 1] = uint8_t(rgb >> 8);
        colourMap[index * 3 + 2] = uint8_t(rgb);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = ScreenWidth;
    image.height = ScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    png_alloc_size_t size = 0;
    std::vector<uint8_t> bytes;
    if (png_image_write_get_memory_size(image, size, 0, pixels, ScreenWidth, colourMap)) {
        bytes.resize(size);
        if (png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, ScreenWidth,
                                      colourMap)) {
            bytes.resize(size);
            return bytes;
        }
    }
    problem = image.message;
    png_image_free(&image);
    return {};
}

} // namespace

bool WritePalettePng(const std::string &path, const uint8_t *pixels) {
    Target target;
    if (!LookAtTarget(path, target))
        return false;
    std::string problem;
    const std::vector<uint8_t> bytes = EncodePng(pixels, problem);
    if (bytes.empty()) {
        Complain(path, problem);
        return false;
    }
    std::string newFile;
    Descriptor handle(CreateNewFile(DirectoryOf(target.Path), newFile));
    if (handle.Handle < 0) {
        Complain(path, std::strerror(errno));
        return false;
    }
    struct stat created {};
    if (fstat(handle.Handle, &created) != 0)
        created = {}; // never matches: the file is then left rather than risk another
    if (target.Exists) {
        // The picture keeps the replaced file's permissions and, where allowed, its owner (a
        // user cannot give a file away; the new file then stays the user's).
        fchmod(handle.Handle, target.Status.st_mode & 07777);
        [[maybe_unused]] const int owned =
            fchown(handle.Handle, target.Status.st_uid, target.Status.st_gid);
    }
    bool whole = WriteAll(handle.Handle, bytes) && fsync(handle.Handle) == 0;
    int error = errno;
    if (handle.Close() != 0 && whole) {
        whole = false;
        error = errno;
    }
    if (whole && TakeName(newFile, target))
        return true;
    if (whole)
        error = errno;
    // Only the file made here goes, and only while its name still holds it.
    struct stat status {};
    if (lstat(newFile.c_str(), &status) == 0 && SameFile(status, created))
        unlink(newFile.c_str());
    const std::string why = error == EEXIST && whole
                                ? std::string("its name was taken by another file meanwhile")
                                : std::string(std::strerror(error));
    Complain(path, why + (target.Exists ? "; the file there is left as it was" : ""));
    return false;
}

bool SaveFramebufferPng(const std::string &path) {
    std::vector<uint8_t> pixels(std::size_t(ScreenWidth) * ScreenHeight);
    {
        std::lock_guard lock(FramebufferMutex());
        std::copy_n(FramebufferPixels(), pixels.size(), pixels.begin());
    }
    return WritePalettePng(path, pixels.data());
}
