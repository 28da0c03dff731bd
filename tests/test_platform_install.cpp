// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where an installed Korvena keeps its C: drive: the user's data directory, made with the models
// on first start; a binary in the build tree keeps drive_c beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "drive_test_support.h"
#include "platform/runtime/drives/install_location.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A prefix as `make install` lays it out: bin/ and share/korvena/models with two models.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        root = drives.Make("install");
        bin = root / "prefix" / "bin";
        models = root / "prefix" / "share" / "korvena" / "models";
        fs::create_directories(bin);
        fs::create_directories(models);
        std::ofstream(models / "diska.3d", std::ios::binary) << std::string("\x04\x00disk", 6);
        std::ofstream(models / "korvena.3d", std::ios::binary) << "word";
        home = root / "home";
        fs::create_directories(home);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root / "locked", fs::perms::owner_all, ignored);
    }
    TemporaryDrives drives;
    fs::path root, bin, models, home;
};

TEST_F(Installed, DriveGoesToXdgDataHomeWithTheModels) {
    const fs::path data = root / "data";
    const InstalledDrive drive = FindInstalledDriveC(bin.string(), data.c_str(), home.c_str());
    EXPECT_TRUE(drive.Installed);
    EXPECT_EQ(drive.Directory, (data / "korvena" / "drive_c").string());
    EXPECT_EQ(drive.Setting, "the default data directory (XDG_DATA_HOME)");
    EXPECT_EQ(Contents(data / "korvena/drive_c/tp/3dobjs/diska.3d"),
              std::string("\x04\x00disk", 6));
    EXPECT_EQ(Contents(data / "korvena/drive_c/tp/3dobjs/korvena.3d"), "word");
    EXPECT_FALSE(fs::exists(data / "korvena/drive_c/tp/3dobjs/korvena.3d.partial"));
}

// The XDG rule: an unset, empty or relative XDG_DATA_HOME means ~/.local/share; a relative one
// is a mistake the user hears of.
TEST_F(Installed, WithoutAnAbsoluteXdgDataHomeItIsUnderHome) {
    struct Case {
        const char *Xdg;
        const char *Message;
    };
    for (const Case c : {Case{nullptr, ""}, Case{"", ""},
                         Case{"relative/data", "korvena: XDG_DATA_HOME=relative/data is not an "
                                               "absolute path and is ignored; drive C: goes "
                                               "under HOME instead\n"}}) {
        ::testing::internal::CaptureStderr();
        const InstalledDrive drive = FindInstalledDriveC(bin.string(), c.Xdg, home.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.Message);
        const std::string label = c.Xdg ? c.Xdg : "unset";
        EXPECT_EQ(drive.Directory, (home / ".local/share/korvena/drive_c").string()) << label;
        EXPECT_EQ(drive.Setting, "the default data directory (HOME)") << label;
        EXPECT_TRUE(fs::is_regular_file(home / ".local/share/korvena/drive_c/tp/3dobjs/diska.3d"));
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

// Later starts keep what the user has in the drive and only put back models that are missing.
TEST_F(Installed, LaterStartsKeepTheUsersFilesAndRestoreMissingModels) {
    const fs::path data = root / "data";
    const fs::path modelDirectory = data / "korvena/drive_c/tp/3dobjs";
    FindInstalledDriveC(bin.string(), data.c_str(), home.c_str());
    std::ofstream(modelDirectory / "korvena.3d", std::ios::trunc) << "my own word";
    std::ofstream(data / "korvena/drive_c/testfile.tmp") << "a test's file";
    fs::remove(modelDirectory / "diska.3d");

    FindInstalledDriveC(bin.string(), data.c_str(), home.c_str());
    EXPECT_EQ(Contents(modelDirectory / "korvena.3d"), "my own word");
    EXPECT_EQ(Contents(data / "korvena/drive_c/testfile.tmp"), "a test's file");
    EXPECT_EQ(Contents(modelDirectory / "diska.3d"), std::string("\x04\x00disk", 6));
}

enum class Beside { Nothing, EmptyDirectory, Drive };

struct LayoutCase {
    const char *Name;
    Beside DriveC; // what lies at <bin>/drive_c
    bool Models;
    bool Installed;
};

class Layout : public Installed, public ::testing::WithParamInterface<LayoutCase> {};

// The build tree has a drive_c with the models beside the binary; a copied binary has no models
// beside it. An empty drive_c beside an installed binary is a leftover of an older start, no drive.
TEST_P(Layout, DecidesWhetherTheBinaryIsInstalled) {
    const LayoutCase &c = GetParam();
    if (c.DriveC != Beside::Nothing)
        fs::create_directories(bin / "drive_c");
    if (c.DriveC == Beside::Drive)
        fs::create_directories(bin / "drive_c" / "tp" / "3dobjs");
    if (!c.Models)
        fs::remove_all(models);
    const fs::path data = root / "data";
    const InstalledDrive drive = FindInstalledDriveC(bin.string(), data.c_str(), home.c_str());
    EXPECT_EQ(drive.Installed, c.Installed);
    EXPECT_EQ(drive.Directory, c.Installed ? (data / "korvena" / "drive_c").string() : "");
    EXPECT_EQ(fs::exists(data), c.Installed)
        << "nothing is made for a binary that is not installed";
    EXPECT_EQ(fs::exists(bin / "drive_c"), c.DriveC != Beside::Nothing) << "nothing beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Layout,
    ::testing::Values(LayoutCase{"Installed", Beside::Nothing, true, true},
                      LayoutCase{"LeftoverEmptyDriveC", Beside::EmptyDirectory, true, true},
                      LayoutCase{"BuildTree", Beside::Drive, true, false},
                      LayoutCase{"NoModels", Beside::Nothing, false, false},
                      LayoutCase{"BuildTreeWithoutModels", Beside::Drive, false, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// Without an absolute HOME or XDG_DATA_HOME there is no data directory: the drive has no place,
// nothing is made beside the binary or in the current directory, and the user reads which
// settings to fix.
TEST_F(Installed, UnusableHomeIsReportedAndGivesNoDirectory) {
    struct Case {
        const char *Xdg, *Home, *Said;
    };
    for (const Case c :
         {Case{nullptr, nullptr, "HOME is not set"}, Case{nullptr, "", "HOME is empty"},
          Case{"", "", "HOME is empty"},
          Case{nullptr, "not/absolute", "HOME=not/absolute is not an absolute path"},
          Case{"data", "", "HOME is empty and XDG_DATA_HOME=data is not an absolute path"}}) {
        const std::string reason = std::string(c.Said) +
                                   "; set HOME to your home directory, or XDG_DATA_HOME or "
                                   "KORVENA_DRIVE_C to an absolute path";
        ::testing::internal::CaptureStderr();
        const InstalledDrive drive = FindInstalledDriveC(bin.string(), c.Xdg, c.Home);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "korvena: drive C: has no data directory: " + reason + "\n");
        EXPECT_TRUE(drive.Installed) << c.Said;
        EXPECT_EQ(drive.Directory, "") << c.Said;
        EXPECT_EQ(drive.Setting, reason);
    }
    EXPECT_FALSE(fs::exists(bin / "drive_c"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "not"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "data"));
}

// A data directory that cannot be written is still where the drive is: the program then finds
// it not ready and says so, instead of writing somewhere else.
TEST_F(Installed, UnwritableDataDirectoryIsReportedNotReplaced) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any directory";
    const fs::path locked = root / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    ::testing::internal::CaptureStderr();
    const std::string drive =
        FindInstalledDriveC(bin.string(), locked.c_str(), home.c_str()).Directory;
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(drive, (locked / "korvena" / "drive_c").string());
    EXPECT_NE(message.find("korvena: cannot prepare"), std::string::npos) << message;
}

// The same failure for root: the data directory's place is taken by a plain file.
TEST_F(Installed, DataDirectoryThatIsAFileIsReported) {
    const fs::path data = root / "data";
    std::ofstream(data) << "not a directory";
    ::testing::internal::CaptureStderr();
    const std::string drive =
        FindInstalledDriveC(bin.string(), data.c_str(), home.c_str()).Directory;
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(drive, (data / "korvena" / "drive_c").string());
    EXPECT_NE(message.find("korvena: cannot prepare"), std::string::npos) << message;
    EXPECT_EQ(Contents(data), "not a directory");
}

} // namespace
