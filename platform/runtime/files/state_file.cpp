// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The state files on POSIX: a look with stat before each open, opens that never wait, one write
// per line, and a write cut short cut off again.
#include "platform/runtime/files/state_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/drives/descriptor.h"

namespace {

constexpr std::size_t ReadSize = 65536;

std::string Failure(int error) { return std::strerror(error); }

// Why a file of this mode is not one to add to or read.
std::string NotRegular(mode_t mode) {
    const char *what = S_ISFIFO(mode)   ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISDIR(mode)  ? "a directory"
                                        : "something else";
    return std::string(what) + ", not a regular file";
}

// Makes the directories of path that are missing, each for its owner only.
bool MakeDirectories(const std::string &path, int &error) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

// Opens path with flags (O_NONBLOCK added: what replaced the file since the look is not waited
// for either) when it is a regular file or, with O_CREAT, missing. An empty why and an owner of
// the file, or why not; missing is set when there is no file and it was not to be made.
Descriptor OpenRegular(const std::string &path, int flags, std::string &why, bool &missing) {
    missing = false;
    struct stat facts {};
    // A FIFO's open waits for its other end, and a device's may act on the device: look first.
    if (stat(path.c_str(), &facts) == 0) {
        if (!S_ISREG(facts.st_mode)) {
            why = NotRegular(facts.st_mode);
            return {};
        }
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        missing = errno == ENOENT;
        why = missing ? "" : Failure(errno);
        return {};
    }
    Descriptor file(open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (file.Handle < 0) {
        missing = errno == ENOENT && !(flags & O_CREAT);
        why = missing ? "" : Failure(errno);
        return {};
    }
    if (fstat(file.Handle, &facts) != 0) {
        why = Failure(errno);
        return {};
    }
    if (!S_ISREG(facts.st_mode)) {
        why = NotRegular(facts.st_mode);
        return {};
    }
    why.clear();
    return file;
}

// One write of text; the bytes it moved, or -1 with errno.
ssize_t WriteOnce(int handle, std::string_view text) {
    ssize_t written;
    do
        written = write(handle, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    return written;
}

// Whether the byte before offset ends a line; the file's start, or a byte that cannot be read,
// does.
bool EndsALine(int handle, off_t offset) {
    char before = '\n';
    return offset <= 0 || pread(handle, &before, 1, offset - 1) != 1 || before == '\n';
}

// The file cut back to start, where a write that ended at end began, unless another program has
// added to it since (its line is not ours to cut).
void Undo(int handle, off_t start, off_t end) {
    struct stat facts {};
    if (start < 0 || fstat(handle, &facts) != 0 || facts.st_size != end)
        return;
    int result;
    do
        result = ftruncate(handle, start);
    while (result != 0 && errno == EINTR);
}

} // namespace

std::string StateFilePath(std::string_view name) {
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/korvena/" + std::string(name);
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/korvena/" + std::string(name);
    return "";
}

std::string AppendStateLine(const std::string &path, std::string_view line) {
    int error = 0;
    if (!MakeDirectories(path.substr(0, path.rfind('/')), error))
        return Failure(error);
    std::string why;
    bool missing = false;
    // Read as well as write: the byte before the line tells whether it began a line.
    Descriptor file = OpenRegular(path, O_RDWR | O_APPEND | O_CREAT, why, missing);
    if (file.Handle < 0)
        return why;
    for (bool again = false;; again = true) {
        // One write: the kernel places it whole at the end, whoever else appends meanwhile.
        const ssize_t written = WriteOnce(file.Handle, line);
        if (written < 0)
            return Failure(errno);
        const off_t end = lseek(file.Handle, 0, SEEK_CUR), start = end - off_t(written);
        if (std::size_t(written) != line.size()) {
            Undo(file.Handle, start, end);
            return "only " + std::to_string(written) + " of " + std::to_string(line.size()) +
                   " bytes written";
        }
        // Glued to the end of a line left unfinished (a write cut short that could not be
        // undone, a program killed in its write): the line once more, on a line of its own. The
        // byte before is looked at only now, when the writes before this one are whole.
        if (again || EndsALine(file.Handle, start))
            break;
    }
    if (file.Close() != 0)
        return Failure(errno);
    return {};
}

std::string ReadStateLines(const std::string &path, std::size_t longest, const StateLine &each) {
    std::string why;
    bool missing = false;
    const Descriptor file = OpenRegular(path, O_RDONLY, why, missing);
    if (file.Handle < 0)
        return why;
    std::string line;
    bool tooLong = false, open = false; // the line being read is over longest; one is begun
    std::size_t number = 0;
    const auto add = [&](std::string_view piece) {
        open = true;
        if (tooLong)
            return;
        if (line.size() + piece.size() > longest) {
            tooLong = true;
            std::string().swap(line);
        } else
            line.append(piece);
    };
    const auto end = [&] {
        each(++number, tooLong ? std::nullopt : std::optional<std::string_view>(line));
        line.clear();
        tooLong = open = false;
    };
    std::string buffer(ReadSize, '\0');
    for (;;) {
        const ssize_t got = read(file.Handle, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failure(errno);
        if (got == 0)
            break;
        const std::string_view chunk(buffer.data(), std::size_t(got));
        for (std::size_t start = 0; start < chunk.size();) {
            const std::size_t newline = chunk.find('\n', start);
            add(chunk.substr(start,
                             newline == std::string_view::npos ? chunk.npos : newline - start));
            if (newline == std::string_view::npos)
                break;
            end();
            start = newline + 1;
        }
    }
    if (open)
        end();
    return {};
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}
