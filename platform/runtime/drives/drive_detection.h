// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The drives found from the devices: floppies, CDs and DVDs, sticks and cards, read from a mount
// table (through libmount) and a directory laid out like /sys/class/block.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace drives {

enum class DriveKind { Floppy, Optical, Removable, Disk };
// "floppy", "optical", "removable" or "disk".
const char *KindName(DriveKind kind);

// Where the facts are read: the system's own, or a test's copies of them.
struct DriveSources {
    std::string MountTable = "/proc/self/mountinfo";
    std::string SysBlock = "/sys/class/block";
};

// The block device a directory lies on.
struct BlockDevice {
    std::string Device; // /dev and the kernel's name of it (/dev/sdb1); empty: on no device
    std::string Model;  // the disk's vendor and model (its parent's, for a partition); may be empty
    DriveKind Kind = DriveKind::Disk;
};

struct FoundDrive {
    char Letter = 0;       // lower case
    std::string Directory; // the mount point
    BlockDevice Medium;
};

// Letters the finding must leave alone: set by KORVENA_DRIVE_X or by the program, and C:. A
// medium mounted on a fixed letter's directory is not found again under another letter.
struct FixedLetters {
    std::array<bool, 26> Fixed{};
    std::array<std::string, 26> Directories;
};

struct Detection {
    bool TableRead = false; // false: Problem says why, and nothing is found
    std::string Problem;
    std::vector<FoundDrive> Drives; // in letter order
};

// The letters found on the mounted media:
//   A: the first floppy medium (/dev/fdN, or a removable disk of a floppy's capacity);
//   D: the first optical medium (iso9660 or udf, or any file system on /dev/srN);
//   E: onward each other removable medium, then the file systems under /media, /run/media and
//      /mnt, in mount-table order.
// Only file systems on a block device that sysfs still shows are found; pseudo file systems and
// the system's own mounts (/, /boot, /boot/efi, /usr, /var, /home) never are. A medium that
// `previous` (the last scan) gave a letter keeps it while it stays mounted at the same place.
Detection DetectDrives(const DriveSources &sources, const FixedLetters &fixed,
                       const std::vector<FoundDrive> &previous = {});

// The block device under a directory (the mount with the longest mount point that holds it);
// an empty Device when the table cannot be read or the file system is on no block device.
BlockDevice DeviceOfDirectory(const std::string &directory, const DriveSources &sources = {});
// The type of the file system that holds a directory, as the mount table names it ("ext4",
// "tmpfs", "vfat"), pseudo file systems included; empty when the table cannot be read.
std::string FileSystemOfDirectory(const std::string &directory, const DriveSources &sources = {});

} // namespace drives
