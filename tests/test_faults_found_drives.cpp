// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Drives found on mounted media in a running program: found again when a door opens and before
// each test, not ready once removed, the device and model in the run record; and a real ext4
// image on a loop device under /mnt, found as a letter and measured.
#include "test_faults_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "platform/runtime/drives/drive_detection.h"
#include "platform/runtime/drives/drives.h"
#include "shell/doors.h"

namespace {

using namespace faults_test;

const std::string SysBlock = std::string(KORVENA_SOURCE_DIR) + "/tests/drives/sys/class/block";

class MountedMedia : public FaultFixture {
protected:
    void TearDown() override {
        drives::UseDriveSources({});
        if (!mountPoint.empty()) {
            umount2(mountPoint.c_str(), MNT_DETACH);
            rmdir(mountPoint.c_str());
        }
        FaultFixture::TearDown();
        ResetDrives();
    }

    // The fixture machine's own mounts, with lines of this test's after them.
    void WriteTable(const std::string &lines) {
        std::ifstream system(std::string(KORVENA_SOURCE_DIR) + "/tests/drives/system.mountinfo");
        std::ofstream(root / "mountinfo")
            << std::string(std::istreambuf_iterator<char>(system), {}) << lines;
    }

    // Opens the door of a drive, as the main loop does after a click on its icon.
    static void OpenDoor(const char *device) {
        App.DoorMode = "main";
        RefreshDoor();
        App.DoorMode = device;
        RefreshDoor();
    }

    std::string mountPoint;
};

TEST_F(MountedMedia, FoundAgainWhenADoorOpensAndBeforeEachTest) {
    const fs::path stick = root / "stick";
    fs::create_directories(stick);
    // C: lies on a disk whose model needs escaping in the record.
    const std::string onC = "50 28 8:80 / " + (root / "c").string() + " rw - ext4 /dev/sdf rw\n";
    const std::string onStick = "51 28 8:33 / " + stick.string() + " rw - vfat /dev/sdc1 rw\n";
    WriteTable(onC);
    drives::UseDriveSources({(root / "mountinfo").string(), SysBlock});
    drives::FindDrivesAgain();
    ASSERT_EQ(DriveDirectory('e'), "") << "nothing removable is mounted yet";

    WriteTable(onC + onStick); // the stick is plugged in
    OpenDoor("HDD");
    ASSERT_EQ(DriveDirectory('e'), stick.string());
    App.HddLetter = 'e';
    const RunRecord measured = Run("seq", "HDD");
    EXPECT_FALSE(measured.PanelSeen) << measured.Stdout;
    ExpectSlots(Slot(1) | Slot(2) | Slot(3));
    EXPECT_NE(
        measured.RunRecord.find(" | drive=" + stick.string() +
                                " | device=/dev/sdc1 | model=\"SanDisk Cruzer Blade\" | time="),
        std::string::npos)
        << measured.RunRecord;

    WriteTable(onC); // pulled out while the door stays open: the next test finds it gone
    SetSentinels();
    const RunRecord removed = Run("seq", "HDD");
    ExpectPanel(removed, 152, "Drive E: is not ready");
    ExpectSlots(NoSlot);
    EXPECT_NE(removed.RunRecord.find(" | drive=none | time="), std::string::npos)
        << removed.RunRecord;

    App.HddLetter = 'c';
    const RunRecord onDisk = Run("seq", "HDD");
    const std::string escaped =
        " | device=/dev/sdf | model=\"Odd \\042Reader\\042 \\134 1\" | time=";
    EXPECT_NE(onDisk.RunRecord.find(escaped), std::string::npos) << onDisk.RunRecord;
}

// A free loop device bound to image, cleared by the kernel once nothing uses it; -1 and a reason
// when the machine has none.
int AttachLoop(const std::string &image, std::string &device, std::string &reason) {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control < 0 ? -1 : ioctl(control, LOOP_CTL_GET_FREE);
    if (control >= 0)
        close(control);
    if (number < 0) {
        reason = std::string("no free loop device: ") + std::strerror(errno);
        return -1;
    }
    device = "/dev/loop" + std::to_string(number);
    const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    loop_info64 info{};
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (loop < 0 || backing < 0 || ioctl(loop, LOOP_SET_FD, backing) != 0 ||
        ioctl(loop, LOOP_SET_STATUS64, &info) != 0) {
        reason = "cannot bind " + device + ": " + std::strerror(errno);
        if (loop >= 0) {
            ioctl(loop, LOOP_CLR_FD, 0);
            close(loop);
        }
        if (backing >= 0)
            close(backing);
        return -1;
    }
    close(backing);
    return loop;
}

TEST_F(MountedMedia, AnExt4ImageOnALoopDeviceUnderMntIsFoundAndMeasured) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount an image on a loop device";
    if (std::system("command -v mkfs.ext4 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mkfs.ext4 (e2fsprogs) is not installed";
    // A mount namespace of its own: other programs on the machine never see the mount, and it
    // goes with this process.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        GTEST_SKIP() << "cannot make a mount namespace here: " << std::strerror(errno);
    const std::string image = (root / "disk.img").string();
    MakeSparseFile(image, 32u << 20);
    const std::string format = "mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(format.c_str()), 0) << format;
    std::string loopDevice, reason;
    const int loop = AttachLoop(image, loopDevice, reason);
    if (loop < 0)
        GTEST_SKIP() << reason;
    char pattern[] = "/mnt/korvena-drive-XXXXXX";
    if (!mkdtemp(pattern)) {
        ioctl(loop, LOOP_CLR_FD, 0);
        close(loop);
        GTEST_SKIP() << "cannot make a directory in /mnt: " << std::strerror(errno);
    }
    const int mounted = mount(loopDevice.c_str(), pattern, "ext4", 0, "");
    const int mountError = errno;
    close(loop); // the mount holds it now; without one the kernel clears it
    if (mounted != 0) {
        rmdir(pattern);
        GTEST_SKIP() << "cannot mount ext4 from " << loopDevice << ": "
                     << std::strerror(mountError);
    }
    mountPoint = pattern;

    OpenDoor("HDD");
    char letter = 0;
    for (const drives::FoundDrive &drive : drives::FoundDrives())
        if (drive.Directory == mountPoint) {
            letter = drive.Letter;
            EXPECT_EQ(drive.Medium.Device, loopDevice);
            EXPECT_EQ(drive.Medium.Kind, drives::DriveKind::Disk);
        }
    ASSERT_GE(letter, 'e') << mountPoint << " is not found";
    EXPECT_EQ(DriveDirectory(letter), mountPoint);

    App.HddLetter = letter;
    const RunRecord record = Run("full", "HDD");
    EXPECT_FALSE(record.PanelSeen) << record.Stdout;
    ExpectSlots(Slot(1) | Slot(2) | Slot(3) | Slot(4));
    EXPECT_TRUE(fs::is_regular_file(mountPoint + "/testfile.tmp"));
    EXPECT_NE(record.RunRecord.find(" | drive=" + mountPoint + " | device=" + loopDevice +
                                    " | model=\"\" | time="),
              std::string::npos)
        << record.RunRecord;
}

} // namespace
