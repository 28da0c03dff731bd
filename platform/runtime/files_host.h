// Inside the file layer: host errno values as DOS error numbers, and paths opened beneath their
// drive's directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace files {
// reading: the failure came from reading data (EIO is then a data error, else a hardware one).
uint16_t ErrorFromErrno(int hostErrno, bool reading);

// A DOS path translated into its drive: the drive's host directory and the host names below it,
// separated by '/' (empty for the drive's root).
struct DrivePath {
    std::string Root;
    std::string Relative;
    char Drive = 0; // lower-case letter, also when the translation failed after naming it
    std::string Host() const { return Relative.empty() ? Root : Root + "/" + Relative; }
};
// TranslatePath, giving the two parts.
uint16_t TranslateInDrive(std::string_view dosPath, bool mustExist, DrivePath &path);

// Opens relative beneath the directory root (which may itself be a symbolic link): a symbolic
// link met on the way is followed only to a place inside root. Returns the descriptor, or -1
// with errno (EXDEV where the path would lead out of root).
int OpenBeneath(const std::string &root, const std::string &relative, int flags, mode_t mode = 0);
// The directory that holds relative's last name, opened beneath root (O_PATH), and that name.
int OpenParentBeneath(const std::string &root, const std::string &relative, std::string &name);

// Whether OpenBeneath lets the kernel resolve (openat2 with RESOLVE_BENEATH) or walks the path
// one name at a time itself, as it does on kernels without openat2. Returns the previous choice.
bool UseKernelResolution(bool use);
} // namespace files
