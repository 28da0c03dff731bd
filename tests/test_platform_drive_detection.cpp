// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The drives found on the mounted media, as a function of a mount table and a sysfs tree: the
// fixtures in tests/drives (a machine's mountinfo in parts, its /sys/class/block), tables that
// cannot be read, odd mount points, thousands of mounts, and the device under a directory.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#include "platform/runtime/drives/drive_detection.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"

namespace {

namespace fs = std::filesystem;
using drives::Detection;
using drives::DriveSources;
using drives::FixedLetters;

// Feeds mount tables to drives::DetectDrives and drives::DeviceOfDirectory and compares the
// letters, directories and devices that come back with expected values. Table joins fixture parts
// into one text, Written stores such a text in the test's own temporary directory and pairs it
// with the fixture sysfs tree, and Described turns a result into lines, so that one comparison
// covers letters, order and models together. The last test goes through the program-wide drive
// layer instead, and so has to put its sources and environment back at the end.
const std::string Fixtures = std::string(KORVENA_SOURCE_DIR) + "/tests/drives/";
const std::string SysBlock = Fixtures + "sys/class/block";

class Detect : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's in place, so it needs a writable string
        // of its own and not a literal.
        std::string pattern = "/tmp/korvena-detect-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        // With an error code passed in, a failed removal is not thrown out of the clean-up.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A mount table made of fixture parts, one after the other.
    DriveSources Table(const std::vector<std::string> &parts, const std::string &name = "table") {
        std::string text;
        for (const std::string &part : parts) {
            std::ifstream in(Fixtures + part + ".mountinfo", std::ios::binary);
            // The function returns a value, which rules out ASSERT here. A part that cannot be
            // opened fails the test under its name and adds no text.
            EXPECT_TRUE(in) << part;
            text += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return Written(text, name);
    }
    // A second table under the same name overwrites the first file. Two tables needed at the same
    // time must therefore have different names, as "before" and "table" do in the case loop.
    DriveSources Written(const std::string &text, const std::string &name = "table") {
        const std::string path = root + "/" + name + ".mountinfo";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // table is complete on disk before its path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return {path, SysBlock};
    }

    std::string root;
};

// "E: /media/me/STICK1 /dev/sdc1 removable SanDisk Cruzer Blade", one a drive.
std::vector<std::string> Described(const Detection &detection) {
    std::vector<std::string> lines;
    for (const drives::FoundDrive &drive : detection.Drives) {
        // Letters are held in lower case and shown in upper case: 'e' is 4 past 'a', which gives
        // 'E'.
        std::string line = std::string(1, static_cast<char>(drive.Letter - 'a' + 'A')) + ": " +
                           drive.Directory + " " + drive.Medium.Device + " " +
                           drives::KindName(drive.Medium.Kind);
        // A drive may have no model, as /dev/fd0 does here; its line then ends after the kind,
        // with no trailing space.
        if (!drive.Medium.Model.empty())
            line += " " + drive.Medium.Model;
        lines.push_back(line);
    }
    return lines;
}

// Builds the letters that detection must leave alone. The index is the distance from 'a', so 'd'
// goes to entry 3; the letters given must be lower case, as a capital would give a negative index.
FixedLetters Fixed(const std::vector<std::pair<char, std::string>> &letters) {
    FixedLetters fixed;
    for (const auto &[letter, directory] : letters) {
        fixed.Fixed[letter - 'a'] = true;
        fixed.Directories[letter - 'a'] = directory;
    }
    return fixed;
}

// One scan and the lines it must give. Settings are letters fixed beforehand, which take part in
// the scan but are not among the expected lines; with Before empty, the scan knows of no earlier
// drives.
struct DetectCase {
    const char *Name;
    std::vector<std::string> Parts;
    std::vector<std::pair<char, std::string>> Settings;
    std::vector<std::string> Before; // the parts of the scan before this one, if any
    std::vector<std::string> Expected;
};

TEST_F(Detect, LettersFromTheMountedMedia) {
    // In the order a first scan letters them: the removable media from E on, then the disk. The
    // case with the stick removed reuses the last three lines as they stand, because F, G and H
    // must not move up when E becomes free.
    const auto sticks = std::vector<std::string>{
        "E: /media/me/STICK1 /dev/sdc1 removable SanDisk Cruzer Blade",
        "F: /run/media/me/STICK2 /dev/sdd1 removable Kingston DataTraveler 3.0",
        "G: /media/me/CARD /dev/mmcblk0p1 removable SD32G",
        "H: /run/media/me/Backup /dev/sde1 disk WD Elements 25A2"};
    // Floppies start at A, optical media at D and the rest at E, each passing over letters already
    // taken. In "settings win" A, D and E are fixed, so the floppy moves on to F and the other
    // media take G to J; the DVD gets no second letter, because its directory is already D's,
    // trailing slash or not. In "a stick plugged in" the earlier scan gave E, F and G away, so
    // STICK1 gets H although it comes first in a fresh scan.
    const DetectCase cases[] = {
        {"internal disk only", {"system"}, {}, {}, {}},
        {"USB floppy under /media",
         {"system", "usb-floppy"},
         {},
         {},
         {"A: /media/me/FLOPPY /dev/sdb floppy TEAC FD-05PUB"}},
        {"/dev/fd0", {"system", "fd0"}, {}, {}, {"A: /floppy /dev/fd0 floppy"}},
        {"DVD with iso9660",
         {"system", "dvd-iso9660"},
         {},
         {},
         {"D: /media/me/KORVENA_DVD /dev/sr0 optical HL-DT-ST DVDRAM GP57EB40"}},
        {"DVD with udf",
         {"system", "dvd-udf"},
         {},
         {},
         {"D: /run/media/me/FILMS /dev/sr0 optical HL-DT-ST DVDRAM GP57EB40"}},
        {"an image first, then a disc",
         {"system", "iso-image", "dvd-udf"},
         {},
         {},
         {"D: /mnt/iso /dev/loop0 optical",
          "E: /run/media/me/FILMS /dev/sr0 optical HL-DT-ST DVDRAM GP57EB40"}},
        {"two sticks and an SD card, removable media before a disk",
         {"system", "sticks-and-card"},
         {},
         {},
         sticks},
        {"a stick removed between two scans",
         {"system", "stick-removed"},
         {},
         {"system", "sticks-and-card"},
         {sticks[1], sticks[2], sticks[3]}},
        {"a stick plugged in: the others keep their letters",
         {"system", "sticks-and-card"},
         {},
         {"system", "stick-removed"},
         {"E: /run/media/me/STICK2 /dev/sdd1 removable Kingston DataTraveler 3.0",
          "F: /media/me/CARD /dev/mmcblk0p1 removable SD32G",
          "G: /run/media/me/Backup /dev/sde1 disk WD Elements 25A2",
          "H: /media/me/STICK1 /dev/sdc1 removable SanDisk Cruzer Blade"}},
        {"settings win",
         {"system", "usb-floppy", "dvd-iso9660", "sticks-and-card"},
         {{'a', "/srv/floppy"}, {'d', "/media/me/KORVENA_DVD/"}, {'e', "/srv/e"}},
         {},
         {"F: /media/me/FLOPPY /dev/sdb floppy TEAC FD-05PUB",
          "G: /media/me/STICK1 /dev/sdc1 removable SanDisk Cruzer Blade",
          "H: /run/media/me/STICK2 /dev/sdd1 removable Kingston DataTraveler 3.0",
          "I: /media/me/CARD /dev/mmcblk0p1 removable SD32G",
          "J: /run/media/me/Backup /dev/sde1 disk WD Elements 25A2"}},
        {"a second disk under /mnt, never elsewhere",
         {"system", "second-disk"},
         {},
         {},
         {"E: /mnt/data /dev/vda disk"}},
        {"system mounts and pseudo file systems never", {"system-on-removable"}, {}, {}, {}},
        {"a device gone from sysfs, a device whose facts cannot be read",
         {"system", "device-gone"},
         {},
         {},
         {"E: /media/me/ODD /dev/sdf disk Odd \"Reader\" \\ 1"}},
    };
    for (const DetectCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const FixedLetters fixed = Fixed(c.Settings);
        std::vector<drives::FoundDrive> previous;
        if (!c.Before.empty()) {
            // The earlier scan runs with the same fixed letters and no history. The drives it
            // finds are then handed to the scan under test, which is how a medium keeps its letter
            // from one scan to the next.
            const Detection before = drives::DetectDrives(Table(c.Before, "before"), fixed);
            ASSERT_TRUE(before.TableRead) << before.Problem;
            previous = before.Drives;
        }
        const Detection detection = drives::DetectDrives(Table(c.Parts), fixed, previous);
        // Checked before the lines are compared: an unread table also gives no drives, and would
        // pass for a right answer in the cases that expect none.
        ASSERT_TRUE(detection.TableRead) << detection.Problem;
        EXPECT_EQ(Described(detection), c.Expected);
    }
}

TEST_F(Detect, TablesThatCannotBeReadFindNothing) {
    const std::string missing = root + "/no-such-table";
    // Opening the stream is enough to create the file with nothing in it.
    std::ofstream(root + "/empty");
    // A path that does not exist, a directory and an empty file count alike as a table not read,
    // and the problem text must name the path. An empty table is thus kept apart from a machine
    // without media.
    for (const std::string &path : {missing, root, root + "/empty"}) {
        SCOPED_TRACE(path);
        const Detection detection = drives::DetectDrives({path, SysBlock}, {});
        EXPECT_FALSE(detection.TableRead);
        EXPECT_NE(detection.Problem.find(path), std::string::npos) << detection.Problem;
        EXPECT_TRUE(detection.Drives.empty());
    }
    // A sysfs tree that cannot be read: nothing is on a device it shows.
    const DriveSources noSysfs{Table({"system", "sticks-and-card"}).MountTable, missing};
    const Detection detection = drives::DetectDrives(noSysfs, {});
    // TableRead speaks for the mount table alone, so it stays true when only the sysfs tree is
    // missing.
    EXPECT_TRUE(detection.TableRead);
    EXPECT_TRUE(detection.Drives.empty());
}

TEST_F(Detect, OddMountPointsComeThroughAsTheirBytes) {
    std::ifstream system(Fixtures + "system.mountinfo");
    std::string text(std::istreambuf_iterator<char>(system), {});
    // The kernel writes a space, tab, newline or backslash in a mount point as a backslash and
    // three octal digits; the doubled backslashes here put that form into the file. The line that
    // is no mount must be passed over without losing those after it, and bytes that are not UTF-8
    // must come through unchanged.
    text += "45 28 8:33 / /media/me/My\\040Stick\\011tab rw - vfat /dev/sdc1 rw\n"
            "this line is not a mount\n"
            "46 28 8:49 / /media/me/two\\012lines rw - vfat /dev/sdd1 rw\n"
            "47 28 179:1 / /media/me/\xff\xfe\x80 rw - vfat /dev/mmcblk0p1 rw\n"
            "48 28 8:65 / /media/me/back\\134slash rw - ext4 /dev/sde1 rw\n";
    const Detection detection = drives::DetectDrives(Written(text), {});
    ASSERT_TRUE(detection.TableRead) << detection.Problem;
    std::vector<std::string> directories;
    for (const drives::FoundDrive &drive : detection.Drives)
        directories.push_back(std::string(1, drive.Letter) + " " + drive.Directory);
    EXPECT_EQ(directories,
              (std::vector<std::string>{"e /media/me/My Stick\ttab", "f /media/me/two\nlines",
                                        "g /media/me/\xff\xfe\x80", "h /media/me/back\\slash"}));
}

// Tables on which the mount-table fuzz target's rules broke: a source of /dev/. or /dev/..
// named the sysfs directory itself or its parent as the device; a mount point with .. in it
// was lettered as one under /media, and a relative one as a directory of the current one.
TEST_F(Detect, ASourceThatIsNoDeviceNameIsOnNoDevice) {
    std::ifstream system(Fixtures + "system.mountinfo");
    std::string text(std::istreambuf_iterator<char>(system), {});
    // Rows 50 to 52 have sources that name no device. Rows 53 to 55 have real devices, but mount
    // points with a dot component or without the leading slash. Only row 56 earns a letter: its
    // number 0:96 is no block device's, so it is found through its source, /dev/sdc1.
    text += "50 28 0:99 / /media/me/dot rw - ext4 /dev/. rw\n"
            "51 28 0:98 / /media/me/dotdot rw - ext4 /dev/.. rw\n"
            "52 28 0:97 / /media/me/slash rw - ext4 /dev/ rw\n"
            "53 28 8:65 / /media/../etc rw - ext4 /dev/sde1 rw\n"
            "54 28 8:49 / media/me/STICK2 rw - exfat /dev/sdd1 rw\n"
            "55 28 8:65 / /mnt/./x rw - ext4 /dev/sde1 rw\n"
            "56 28 0:96 / /media/me/STICK1 rw - vfat /dev/sdc1 rw\n";
    const DriveSources sources = Written(text);
    const Detection detection = drives::DetectDrives(sources, {});
    ASSERT_TRUE(detection.TableRead) << detection.Problem;
    EXPECT_EQ(
        Described(detection),
        (std::vector<std::string>{"E: /media/me/STICK1 /dev/sdc1 removable SanDisk Cruzer Blade"}));
    // The same rows seen from the directory side. The answer must be empty, and not the device of
    // some mount further up the path.
    for (const char *directory : {"/media/me/dot", "/media/me/dotdot/x", "/media/me/slash"})
        EXPECT_EQ(drives::DeviceOfDirectory(directory, sources).Device, "") << directory;
}

TEST_F(Detect, ThousandsOfMountsGiveOneLetterADevice) {
    std::ifstream system(Fixtures + "system.mountinfo");
    std::ostringstream text;
    text << system.rdbuf();
    int id = 100;
    // None of these 5000 mounts is on a block device, so none may use up a letter.
    for (int i = 0; i < 5000; ++i)
        text << id++ << " 28 0:" << 100 + i << " / /mnt/t" << i << " rw - tmpfs tmpfs rw\n";
    // 3000 directories of one disk, mounted separately, share the number 8:65. They get a single
    // letter, and the first row, b0, supplies the directory.
    for (int i = 0; i < 3000; ++i)
        text << id++ << " 28 8:65 /b" << i << " /media/me/b" << i << " rw - ext4 /dev/sde1 rw\n";
    // Last in the table, yet lettered E ahead of the disk's F, because removable media come before
    // disks wherever their rows stand.
    text << id++ << " 28 8:33 / /media/me/STICK1 rw - vfat /dev/sdc1 rw\n";
    const Detection detection = drives::DetectDrives(Written(text.str()), {});
    ASSERT_TRUE(detection.TableRead) << detection.Problem;
    EXPECT_EQ(
        Described(detection),
        (std::vector<std::string>{"E: /media/me/STICK1 /dev/sdc1 removable SanDisk Cruzer Blade",
                                  "F: /media/me/b0 /dev/sde1 disk WD Elements 25A2"}));
}

TEST_F(Detect, TheDeviceUnderADirectory) {
    struct Case {
        const char *Directory;
        std::vector<std::string> Parts;
        const char *Device; // empty: on no block device
        const char *Model;
        drives::DriveKind Kind;
    };
    using drives::DriveKind;
    const std::vector<std::string> sticks = {"system", "sticks-and-card"};
    // A mount point matches by whole path components: STICK10 is not inside STICK1 and falls to
    // the mount above, on /dev/sda2. A directory on a file system without a block device, or on a
    // device gone from sysfs, gives empty strings.
    const Case cases[] = {
        {"/media/me/STICK1/sub/dir", sticks, "/dev/sdc1", "SanDisk Cruzer Blade",
         DriveKind::Removable},
        {"/media/me/STICK1/", sticks, "/dev/sdc1", "SanDisk Cruzer Blade", DriveKind::Removable},
        {"/media/me/STICK10", sticks, "/dev/sda2", "ATA Samsung SSD 870", DriveKind::Disk},
        {"/home/nobody-here", sticks, "/dev/sda3", "ATA Samsung SSD 870", DriveKind::Disk},
        {"/run/user/1000/korvena", sticks, "", "", DriveKind::Disk},
        {"/floppy/x", {"system", "fd0"}, "/dev/fd0", "", DriveKind::Floppy},
        {"/media/me/GONE", {"system", "device-gone"}, "", "", DriveKind::Disk},
        // The kernel names a root mounted without an initramfs /dev/root: its number tells.
        {"/srv/korvena", {"root-by-link"}, "/dev/sda2", "ATA Samsung SSD 870", DriveKind::Disk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Directory);
        const drives::BlockDevice device = drives::DeviceOfDirectory(c.Directory, Table(c.Parts));
        EXPECT_EQ(device.Device, c.Device);
        EXPECT_EQ(device.Model, c.Model);
        // The kind means something only where a device was found; the Disk in the other rows
        // merely fills the field and is not compared.
        if (*c.Device) {
            EXPECT_EQ(device.Kind, c.Kind);
        }
    }
    // Without a readable table the answer is an empty device as well.
    EXPECT_EQ(drives::DeviceOfDirectory("/media/me/STICK1", {root + "/none", SysBlock}).Device, "");
}

// The drive layer: found letters beside the settings, kept when the table cannot be read, and a
// removed medium's letter not ready.
TEST_F(Detect, TheDriveLayerFindsAgainAndKeepsWhatItHas) {
    // Both the setting and the sources must be in place before ResetDrives, which works the
    // letters out from them. With F set, the second stick moves on from F to G.
    setenv("KORVENA_DRIVE_F", "/srv/f", 1);
    const DriveSources sticks = Table({"system", "sticks-and-card"}, "sticks");
    const DriveSources removed = Table({"system", "stick-removed"}, "removed");
    drives::UseDriveSources(sticks);
    ResetDrives();
    EXPECT_EQ(DriveDirectory('e'), "/media/me/STICK1");
    EXPECT_EQ(DriveDirectory('f'), "/srv/f");
    EXPECT_EQ(DriveDirectory('g'), "/run/media/me/STICK2");
    EXPECT_EQ(drives::ChoiceOf('e'), drives::LetterChoice::Found);
    EXPECT_EQ(drives::ChoiceOf('f'), drives::LetterChoice::Setting);
    EXPECT_NE(DriveDescription('e').find("/dev/sdc1 (SanDisk Cruzer Blade)"), std::string::npos)
        << DriveDescription('e');

    // A table that cannot be read is no proof that the media are gone, so E keeps its directory.
    // The reason is shown in the description of a letter that has none, here K.
    drives::UseDriveSources({root + "/no-such-table", SysBlock});
    drives::FindDrivesAgain();
    EXPECT_EQ(DriveDirectory('e'), "/media/me/STICK1") << "the letters found before stay";
    EXPECT_NE(DriveDescription('k').find("nothing is found: the mount table"), std::string::npos)
        << DriveDescription('k');

    SetDrive('j', root); // the program's own letter is never found over
    drives::UseDriveSources(removed);
    drives::FindDrivesAgain();
    // This time the table was read and STICK1 is not in it, so E loses its directory. The letter
    // still remembers its medium: the description says it is no longer mounted, and a path on it
    // gives drive not ready. G and H stay where they were.
    EXPECT_EQ(DriveDirectory('e'), "");
    EXPECT_NE(DriveDescription('e').find("no longer mounted"), std::string::npos)
        << DriveDescription('e');
    EXPECT_EQ(DriveDirectory('g'), "/run/media/me/STICK2");
    EXPECT_EQ(DriveDirectory('h'), "/media/me/CARD");
    EXPECT_EQ(DriveDirectory('j'), root);
    std::string shown;
    EXPECT_EQ(TranslatePath("e:\\testfile.tmp", false, shown), DosErrorCode::DriveNotReady);

    unsetenv("KORVENA_DRIVE_F");
    // The drive layer outlives the test. The setting and the fixture sources go first and the
    // reset comes last, so that later tests do not start with letters worked out from them.
    drives::UseDriveSources({});
    ResetDrives();
}

} // namespace
