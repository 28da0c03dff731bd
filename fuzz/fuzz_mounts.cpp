// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fuzz target: a mount table and the facts of a sysfs block directory, through DetectDrives and
// DeviceOfDirectory. Whatever the table and the facts say, the letters follow the rules: A: a
// floppy, D: an optical medium, B: and C: never, E: onward the removable media before the disks
// under the media directories; no fixed letter and no fixed directory is taken, each device has
// at most one letter, every directory is one of the table's mount points (absolute, without . or
// ..) and every device one that the given sysfs directory shows; a second scan given the first
// keeps it as it is.
//
// Input: a byte of fixed letters, a byte choosing their directories, the mount table up to the
// first NUL, then NUL-separated changes to the fixtures' sysfs tree: a device, an attribute and
// its new text (empty: the attribute is gone).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/runtime/drives/drive_detection.h"

namespace {

namespace fs = std::filesystem;
using drives::DriveKind;
using fuzz::Require;

const fs::path &Root() { return fuzz::ScratchDirectory("korvena-fuzz-mounts"); }
fs::path SysBlock() { return Root() / "sys" / "class" / "block"; }
fs::path Table() { return Root() / "table.mountinfo"; }

constexpr const char *Devices[] = {"fd0",  "loop0", "mmcblk0", "mmcblk0p1", "sda", "sda1",
                                   "sda2", "sdb",   "sdc",     "sdc1",      "sdd", "sdd1",
                                   "sde",  "sde1",  "sdf",     "sr0",       "vda"};
constexpr const char *Attributes[] = {"dev",         "size",         "removable",
                                      "partition",   "device/model", "device/vendor",
                                      "device/name", "device/type"};
// Where fixed letters point: mount points of the fixtures, one with a trailing slash.
constexpr const char *FixedDirectories[] = {"/media/me/STICK1", "/run/media/me/STICK2/",
                                            "/mnt/disk2", "/media/floppy"};
constexpr char FixableLetters[] = {'a', 'c', 'd', 'e', 'f', 'g', 'z'};

// The fixtures' sysfs tree, copied once; each input's changes are undone after it.
void CopyFixtures() {
    static bool copied = false;
    if (copied)
        return;
    copied = true;
    fs::copy(KORVENA_SOURCE_DIR "/tests/drives/sys", Root() / "sys",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

class Changes {
public:
    void Set(const fs::path &file, std::string_view text) {
        std::error_code error;
        if (fs::is_directory(file, error))
            return; // a fact that cannot be read stays so
        if (!saved.count(file)) {
            std::ifstream in(file, std::ios::binary);
            saved[file] =
                in ? std::make_optional(std::string(std::istreambuf_iterator<char>(in), {}))
                   : std::nullopt;
        }
        if (text.empty()) {
            fs::remove(file, error);
            return;
        }
        if (!fs::exists(file.parent_path(), error)) {
            fs::create_directories(file.parent_path(), error);
            madeDirectories.push_back(file.parent_path());
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    ~Changes() {
        std::error_code error;
        for (const auto &[file, text] : saved) {
            if (text)
                std::ofstream(file, std::ios::binary | std::ios::trunc) << *text;
            else
                fs::remove(file, error);
        }
        for (auto made = madeDirectories.rbegin(); made != madeDirectories.rend(); ++made)
            fs::remove(*made, error);
    }

private:
    std::map<fs::path, std::optional<std::string>> saved;
    std::vector<fs::path> madeDirectories;
};

// The table's text as libmount reads a field: each backslash and three octal digits one byte.
std::string Unescaped(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto octal = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '7'; };
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            plain += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsUnder(const std::string &path, std::string_view directory) {
    return path.compare(0, directory.size(), directory) == 0 &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

// A device the scan names: /dev/ and an entry of the given sysfs directory, nothing else.
void CheckDevice(const std::string &device) {
    Require(device.rfind("/dev/", 0) == 0, "a device is named under /dev");
    const std::string name = device.substr(5);
    Require(!name.empty() && name.find('/') == std::string::npos && name[0] != '.',
            "a device is one plain name");
    std::error_code error;
    Require(fs::exists(fs::symlink_status(SysBlock() / name, error)),
            "a device is one the given sysfs directory shows");
}

void CheckRules(const drives::Detection &found, const drives::FixedLetters &fixed,
                const std::string &tableText) {
    Require(found.TableRead == found.Problem.empty(), "a problem is said exactly when unread");
    if (!found.TableRead)
        Require(found.Drives.empty(), "an unread table finds nothing");
    const std::string plainTable = Unescaped(tableText);
    char lastLetter = 0;
    bool diskSeen = false, floppyElsewhere = false, opticalElsewhere = false;
    for (std::size_t i = 0; i < found.Drives.size(); ++i) {
        const drives::FoundDrive &drive = found.Drives[i];
        Require(drive.Letter >= 'a' && drive.Letter <= 'z', "a letter from A: to Z:");
        Require(drive.Letter > lastLetter, "in letter order, each letter once");
        lastLetter = drive.Letter;
        Require(!fixed.Fixed[drive.Letter - 'a'], "a fixed letter is never found");
        Require(drive.Letter != 'b' && drive.Letter != 'c', "B: and C: are never found");
        const DriveKind kind = drive.Medium.Kind;
        if (drive.Letter == 'a')
            Require(kind == DriveKind::Floppy, "A: is a floppy");
        if (drive.Letter == 'd')
            Require(kind == DriveKind::Optical, "D: is an optical medium");
        if (drive.Letter >= 'e') {
            floppyElsewhere |= kind == DriveKind::Floppy;
            opticalElsewhere |= kind == DriveKind::Optical;
            // A disk only under the media directories, and only after every removable medium.
            if (kind == DriveKind::Disk) {
                diskSeen = true;
                Require(IsUnder(drive.Directory, "/media") ||
                            IsUnder(drive.Directory, "/run/media") ||
                            IsUnder(drive.Directory, "/mnt"),
                        "a fixed disk is found only under /media, /run/media or /mnt");
            }
            if (kind == DriveKind::Removable)
                Require(!diskSeen, "the removable media come before the disks");
        }
        for (std::string_view system : {"/", "/boot", "/boot/efi", "/usr", "/var", "/home"})
            Require(drive.Directory != system, "a system mount is never found");
        Require(!drive.Directory.empty() && plainTable.find(drive.Directory) != std::string::npos,
                "a directory is one of the table's mount points");
        Require(drive.Directory[0] == '/' &&
                    (drive.Directory + "/").find("/./") == std::string::npos &&
                    (drive.Directory + "/").find("/../") == std::string::npos,
                "a directory is absolute, with no . or .. in it");
        for (const std::string &directory : fixed.Directories)
            Require(directory.empty() || WithoutTrailingSlashes(directory) != drive.Directory,
                    "a fixed letter's directory is not found again");
        CheckDevice(drive.Medium.Device);
        for (std::size_t j = 0; j < i; ++j)
            Require(found.Drives[j].Medium.Device != drive.Medium.Device,
                    "a device has one letter");
    }
    // With no scan before, the first floppy takes a free A: and the first optical medium D:.
    const auto has = [&](char letter) {
        return std::any_of(found.Drives.begin(), found.Drives.end(),
                           [&](const drives::FoundDrive &drive) { return drive.Letter == letter; });
    };
    if (floppyElsewhere && !fixed.Fixed[0])
        Require(has('a'), "a floppy beyond A: only once A: holds one");
    if (opticalElsewhere && !fixed.Fixed['d' - 'a'])
        Require(has('d'), "an optical medium beyond D: only once D: holds one");
}

bool Same(const drives::FoundDrive &a, const drives::FoundDrive &b) {
    return a.Letter == b.Letter && a.Directory == b.Directory &&
           a.Medium.Device == b.Medium.Device && a.Medium.Model == b.Medium.Model &&
           a.Medium.Kind == b.Medium.Kind;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    CopyFixtures();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const uint8_t fixedBits = data[0], directoryBits = data[1];

    drives::FixedLetters fixed;
    for (std::size_t i = 0; i < std::size(FixableLetters); ++i) {
        if (!(fixedBits & (1u << i)))
            continue;
        const int letter = FixableLetters[i] - 'a';
        fixed.Fixed[letter] = true;
        // Two bits a letter, the first four letters only: which fixture directory, if any.
        if (i < 4 && (directoryBits >> (2 * i) & 1))
            fixed.Directories[letter] =
                FixedDirectories[(directoryBits >> (2 * i + 1) & 1) * 2 + i % 2];
    }

    const std::string_view rest = input.substr(2);
    const std::size_t tableEnd = std::min(rest.find('\0'), rest.size());
    const std::string tableText(rest.substr(0, tableEnd));
    std::ofstream(Table(), std::ios::binary | std::ios::trunc) << tableText;

    Changes changes;
    std::string_view sections = tableEnd < rest.size() ? rest.substr(tableEnd + 1) : "";
    while (sections.size() >= 2) {
        const std::size_t end = std::min(sections.find('\0', 2), sections.size());
        const std::string_view section = sections.substr(0, end);
        const char *device = Devices[uint8_t(section[0]) % std::size(Devices)];
        const char *attribute = Attributes[uint8_t(section[1]) % std::size(Attributes)];
        changes.Set(SysBlock() / device / attribute, section.substr(2));
        sections = end < sections.size() ? sections.substr(end + 1) : "";
    }

    const drives::DriveSources sources{Table().string(), SysBlock().string()};
    const drives::Detection first = drives::DetectDrives(sources, fixed);
    CheckRules(first, fixed, tableText);

    // Found again with nothing changed, every medium keeps its letter and nothing is added.
    const drives::Detection again = drives::DetectDrives(sources, fixed, first.Drives);
    Require(again.Drives.size() == first.Drives.size() &&
                std::equal(first.Drives.begin(), first.Drives.end(), again.Drives.begin(), Same),
            "a second scan given the first finds the same");

    for (const drives::FoundDrive &drive : first.Drives) {
        const drives::BlockDevice medium = drives::DeviceOfDirectory(drive.Directory, sources);
        if (!medium.Device.empty())
            CheckDevice(medium.Device);
    }
    for (const char *directory : {"/", "/media/me/STICK1/sub", "/mnt", "relative", "//"})
        if (const drives::BlockDevice medium = drives::DeviceOfDirectory(directory, sources);
            !medium.Device.empty())
            CheckDevice(medium.Device);
    return 0;
}
