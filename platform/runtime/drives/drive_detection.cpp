// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Finding the drives from the mounted media: the mount table through libmount (which undoes the
// table's escapes), each device's facts from sysfs.
//
// sysfs facts relied on (sizes are in 512-byte sectors whatever the device's own sector size):
//   NAME/dev        "major:minor", as the mount table's third field gives it
//   NAME/partition  present only for a partition; its disk is the directory above it
//   DISK/removable  "1" for media that come and go (floppies, sticks, CD drives, card readers)
//   DISK/size       capacity in sectors
//   DISK/device/vendor, DISK/device/model   SCSI and USB disks (padded with blanks)
//   DISK/device/name, DISK/device/type      MMC and SD cards ("SD" for a card; built-in readers
//                                           say removable 0 even so)
#include "platform/runtime/drives/drive_detection.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <libmount/libmount.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/runtime/drives/descriptor.h"

namespace drives {

namespace {

struct Mount {
    std::string Directory;
    std::string Source;
    std::string Type;
    dev_t Number = 0;
    bool Pseudo = false;
};

std::string Text(const char *text) { return text ? text : ""; }

// A line the parser cannot take is skipped; the kernel never writes one.
int SkipBadLine(libmnt_table *, const char *, int) { return 1; }

bool ReadMountTable(const std::string &path, std::vector<Mount> &mounts, std::string &problem) {
    std::unique_ptr<libmnt_table, void (*)(libmnt_table *)> table(mnt_new_table(), mnt_unref_table);
    std::unique_ptr<libmnt_iter, void (*)(libmnt_iter *)> position(mnt_new_iter(MNT_ITER_FORWARD),
                                                                   mnt_free_iter);
    if (!table || !position) {
        problem = "no memory to read the mount table";
        return false;
    }
    mnt_table_set_parser_errcb(table.get(), SkipBadLine);
    if (const int code = mnt_table_parse_file(table.get(), path.c_str())) {
        problem = "the mount table " + path + " cannot be read (" + std::strerror(-code) + ")";
        return false;
    }
    libmnt_fs *entry = nullptr;
    while (mnt_table_next_fs(table.get(), position.get(), &entry) == 0)
        mounts.push_back({Text(mnt_fs_get_target(entry)), Text(mnt_fs_get_source(entry)),
                          Text(mnt_fs_get_fstype(entry)), mnt_fs_get_devno(entry),
                          mnt_fs_is_pseudofs(entry) == 1});
    // Every system has / mounted: an empty table is one that was not read.
    if (mounts.empty()) {
        problem = "the mount table " + path + " lists nothing";
        return false;
    }
    return true;
}

// A small sysfs file's text without its surrounding blanks; nothing when it cannot be read.
std::optional<std::string> ReadAttribute(const std::string &path) {
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Handle < 0)
        return std::nullopt;
    char buffer[512];
    const ssize_t length = read(file.Handle, buffer, sizeof buffer);
    file.Reset();
    if (length < 0)
        return std::nullopt;
    std::string text(buffer, static_cast<std::size_t>(length));
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

bool Exists(const std::string &path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

std::string BaseName(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// "fd0", "sr12": the prefix and digits only.
bool IsNumbered(const std::string &name, std::string_view prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool IsUnder(const std::string &path, std::string_view directory) {
    return path.compare(0, directory.size(), directory) == 0 &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

bool IsSystemMount(const std::string &directory) {
    for (std::string_view system : {"/", "/boot", "/boot/efi", "/usr", "/var", "/home"})
        if (directory == system)
            return true;
    return false;
}

// As the kernel writes a mount point: absolute, without . or .. (which would make "/media/../etc"
// a place under /media).
bool IsPlainMountPoint(const std::string &directory) {
    const std::string names = directory + "/";
    return directory.rfind('/', 0) == 0 && names.find("/./") == std::string::npos &&
           names.find("/../") == std::string::npos;
}

bool IsUnderMediaDirectory(const std::string &directory) {
    return IsUnder(directory, "/media") || IsUnder(directory, "/run/media") ||
           IsUnder(directory, "/mnt");
}

// The capacities of 720 KB, 1.2 MB, 1.44 MB and 2.88 MB diskettes.
bool IsFloppyCapacity(uint64_t bytes) {
    return bytes == 737280 || bytes == 1228800 || bytes == 1474560 || bytes == 2949120;
}

struct DiskFacts {
    std::string Name; // the kernel's name of the device mounted (a partition or a whole disk)
    std::string Model;
    bool Removable = false;
    bool Floppy = false;
    bool OpticalDrive = false;
};

// The devices a sysfs block directory shows, looked up by number or by name; each read once.
class SysBlock {
public:
    explicit SysBlock(std::string root) : root(std::move(root)) {}

    // The facts of the device under a mount; nothing when the mount is on no block device or
    // sysfs no longer shows it (removed since the table was read).
    std::optional<DiskFacts> Find(const Mount &mount) {
        const std::string name = NameOf(mount);
        if (name.empty())
            return std::nullopt;
        auto known = facts.find(name);
        if (known == facts.end())
            known = facts.emplace(name, Read(name)).first;
        return known->second;
    }

private:
    std::string NameOf(const Mount &mount) {
        // The number first: the table may name a device by a link (/dev/root, /dev/mapper/x).
        if (major(mount.Number) != 0) {
            ListNumbers();
            const auto named = byNumber.find(mount.Number);
            if (named != byNumber.end())
                return named->second;
        }
        if (mount.Source.rfind("/dev/", 0) != 0)
            return {};
        if (const std::string name = BaseName(mount.Source); Listed(name))
            return name;
        char resolved[PATH_MAX];
        if (realpath(mount.Source.c_str(), resolved))
            if (const std::string name = BaseName(resolved); Listed(name))
                return name;
        return {};
    }

    // A device's own entry: "/dev/." or "/dev/.." would name the directory or its parent.
    bool Listed(const std::string &name) const {
        return !name.empty() && name != "." && name != ".." && Exists(root + "/" + name);
    }

    void ListNumbers() {
        if (listed)
            return;
        listed = true;
        DIR *directory = opendir(root.c_str());
        if (!directory)
            return;
        while (const dirent *entry = readdir(directory)) {
            if (entry->d_name[0] == '.')
                continue;
            const auto number = ReadAttribute(root + "/" + entry->d_name + "/dev");
            unsigned deviceMajor = 0, deviceMinor = 0;
            char end = 0;
            if (number &&
                std::sscanf(number->c_str(), "%u:%u%c", &deviceMajor, &deviceMinor, &end) == 2)
                byNumber.emplace(makedev(deviceMajor, deviceMinor), entry->d_name);
        }
        closedir(directory);
    }

    std::optional<DiskFacts> Read(const std::string &name) const {
        char resolved[PATH_MAX];
        if (!realpath((root + "/" + name).c_str(), resolved))
            return std::nullopt;
        std::string disk = resolved;
        if (Exists(disk + "/partition"))
            disk = disk.substr(0, disk.rfind('/'));
        const std::string diskName = BaseName(disk);
        DiskFacts device;
        device.Name = name;
        device.Removable = ReadAttribute(disk + "/removable").value_or("") == "1" ||
                           (diskName.rfind("mmcblk", 0) == 0 &&
                            ReadAttribute(disk + "/device/type").value_or("") == "SD");
        const std::string sectors = ReadAttribute(disk + "/size").value_or("");
        char *end = nullptr;
        const unsigned long long count = std::strtoull(sectors.c_str(), &end, 10);
        const bool sized = !sectors.empty() && *end == 0 && count < UINT64_MAX / 512;
        device.Floppy = IsNumbered(diskName, "fd") ||
                        (device.Removable && sized && IsFloppyCapacity(count * 512));
        device.OpticalDrive = IsNumbered(diskName, "sr");
        // A PCI vendor number (virtio's "0x1af4") says nothing to a reader.
        std::string vendor = ReadAttribute(disk + "/device/vendor").value_or("");
        if (vendor.rfind("0x", 0) == 0)
            vendor.clear();
        std::string model = ReadAttribute(disk + "/device/model").value_or("");
        if (model.empty())
            model = ReadAttribute(disk + "/device/name").value_or("");
        device.Model = vendor.empty() || model.empty() ? vendor + model : vendor + " " + model;
        return device;
    }

    std::string root;
    bool listed = false;
    std::map<dev_t, std::string> byNumber;
    std::map<std::string, std::optional<DiskFacts>> facts;
};

bool IsOpticalFileSystem(const std::string &type) { return type == "iso9660" || type == "udf"; }

DriveKind KindOf(const DiskFacts &device, const Mount &mount) {
    if (device.Floppy)
        return DriveKind::Floppy;
    if (device.OpticalDrive || IsOpticalFileSystem(mount.Type))
        return DriveKind::Optical;
    return device.Removable ? DriveKind::Removable : DriveKind::Disk;
}

struct Candidate {
    std::string Directory;
    BlockDevice Medium;
    bool Removable = false;
    bool UnderMedia = false;
};

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The mounts that may have a letter, in table order: one per device, its first such mount.
std::vector<Candidate> Candidates(const std::vector<Mount> &mounts, SysBlock &devices,
                                  const FixedLetters &fixed) {
    std::vector<Candidate> candidates;
    for (const Mount &mount : mounts) {
        if (mount.Pseudo || IsSystemMount(mount.Directory) || !IsPlainMountPoint(mount.Directory))
            continue;
        if (std::any_of(fixed.Directories.begin(), fixed.Directories.end(),
                        [&](const std::string &directory) {
                            return !directory.empty() &&
                                   WithoutTrailingSlashes(directory) == mount.Directory;
                        }))
            continue;
        const std::optional<DiskFacts> device = devices.Find(mount);
        if (!device)
            continue;
        Candidate candidate{mount.Directory,
                            {"/dev/" + device->Name, device->Model, KindOf(*device, mount)},
                            device->Removable,
                            IsUnderMediaDirectory(mount.Directory)};
        const DriveKind kind = candidate.Medium.Kind;
        if (!candidate.Removable && !candidate.UnderMedia && kind != DriveKind::Floppy &&
            kind != DriveKind::Optical)
            continue;
        if (std::any_of(candidates.begin(), candidates.end(), [&](const Candidate &earlier) {
                return earlier.Medium.Device == candidate.Medium.Device;
            }))
            continue;
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

} // namespace

const char *KindName(DriveKind kind) {
    switch (kind) {
    case DriveKind::Floppy:
        return "floppy";
    case DriveKind::Optical:
        return "optical";
    case DriveKind::Removable:
        return "removable";
    case DriveKind::Disk:
        break;
    }
    return "disk";
}

Detection DetectDrives(const DriveSources &sources, const FixedLetters &fixed,
                       const std::vector<FoundDrive> &previous) {
    Detection detection;
    std::vector<Mount> mounts;
    if (!ReadMountTable(sources.MountTable, mounts, detection.Problem))
        return detection;
    detection.TableRead = true;
    SysBlock devices(sources.SysBlock);
    const std::vector<Candidate> candidates = Candidates(mounts, devices, fixed);

    constexpr int None = -1;
    std::array<int, 26> chosen; // the candidate behind each letter
    chosen.fill(None);
    std::vector<bool> lettered(candidates.size(), false);
    auto isFree = [&](int letter) { return !fixed.Fixed[letter] && chosen[letter] == None; };
    auto give = [&](int letter, std::size_t candidate) {
        chosen[letter] = static_cast<int>(candidate);
        lettered[candidate] = true;
    };

    // A medium keeps its letter while it stays mounted where it was.
    for (const FoundDrive &kept : previous) {
        const int letter = kept.Letter - 'a';
        if (letter < 0 || letter >= 26 || !isFree(letter))
            continue;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (!lettered[i] && candidates[i].Directory == kept.Directory &&
                candidates[i].Medium.Device == kept.Medium.Device) {
                give(letter, i);
                break;
            }
    }
    auto firstOfKind = [&](int letter, DriveKind kind) {
        if (!isFree(letter))
            return;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (!lettered[i] && candidates[i].Medium.Kind == kind) {
                give(letter, i);
                return;
            }
    };
    firstOfKind('a' - 'a', DriveKind::Floppy);
    firstOfKind('d' - 'a', DriveKind::Optical);
    int next = 'e' - 'a';
    for (const bool removablePass : {true, false})
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Candidate &candidate = candidates[i];
            if (lettered[i] || (removablePass ? !candidate.Removable : !candidate.UnderMedia))
                continue;
            while (next < 26 && !isFree(next))
                ++next;
            if (next == 26)
                break;
            give(next, i);
        }

    for (int letter = 0; letter < 26; ++letter)
        if (chosen[letter] != None) {
            const Candidate &candidate = candidates[static_cast<std::size_t>(chosen[letter])];
            detection.Drives.push_back(
                {static_cast<char>('a' + letter), candidate.Directory, candidate.Medium});
        }
    return detection;
}

namespace {

// The mount that holds a directory: the one with the longest mount point holding it; of two on
// the same place the later hides the earlier. nullptr when there is none or the table cannot be
// read.
const Mount *HolderOf(const std::string &directory, const std::vector<Mount> &mounts) {
    char resolved[PATH_MAX];
    const std::string path =
        realpath(directory.c_str(), resolved) ? resolved : WithoutTrailingSlashes(directory);
    const Mount *holder = nullptr;
    for (const Mount &mount : mounts)
        if ((mount.Directory == "/" || IsUnder(path, mount.Directory)) &&
            (!holder || mount.Directory.size() >= holder->Directory.size()))
            holder = &mount;
    return holder;
}

// The mount that holds directory, from the table as it is now; none for an empty directory or a
// table that cannot be read.
std::optional<Mount> MountOf(const std::string &directory, const DriveSources &sources) {
    if (directory.empty())
        return std::nullopt;
    std::vector<Mount> mounts;
    std::string problem;
    if (!ReadMountTable(sources.MountTable, mounts, problem))
        return std::nullopt;
    const Mount *holder = HolderOf(directory, mounts);
    return holder ? std::optional<Mount>(*holder) : std::nullopt;
}

} // namespace

BlockDevice DeviceOfDirectory(const std::string &directory, const DriveSources &sources) {
    const std::optional<Mount> holder = MountOf(directory, sources);
    if (!holder || holder->Pseudo)
        return {};
    SysBlock devices(sources.SysBlock);
    const std::optional<DiskFacts> device = devices.Find(*holder);
    if (!device)
        return {};
    return {"/dev/" + device->Name, device->Model, KindOf(*device, *holder)};
}

std::string FileSystemOfDirectory(const std::string &directory, const DriveSources &sources) {
    const std::optional<Mount> holder = MountOf(directory, sources);
    return holder ? holder->Type : std::string();
}

} // namespace drives
