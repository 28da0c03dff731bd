// Where an installed Korvena keeps its C: drive: the user's data directory, made with the models
// on first start; a binary in the build tree keeps drive_c beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/install_location.h"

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
        char pattern[] = "/tmp/korvena-install-XXXXXX";
        root = mkdtemp(pattern);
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
        fs::remove_all(root);
    }
    fs::path root, bin, models, home;
};

TEST_F(Installed, DriveGoesToXdgDataHomeWithTheModels) {
    const fs::path data = root / "data";
    const std::string drive = InstalledDriveC(bin.string(), data.c_str(), home.c_str());
    EXPECT_EQ(drive, (data / "korvena" / "drive_c").string());
    EXPECT_EQ(Contents(data / "korvena/drive_c/tp/3dobjs/diska.3d"),
              std::string("\x04\x00disk", 6));
    EXPECT_EQ(Contents(data / "korvena/drive_c/tp/3dobjs/korvena.3d"), "word");
    EXPECT_FALSE(fs::exists(data / "korvena/drive_c/tp/3dobjs/korvena.3d.partial"));
}

// The XDG rule: an unset or relative XDG_DATA_HOME means ~/.local/share.
TEST_F(Installed, WithoutAnAbsoluteXdgDataHomeItIsUnderHome) {
    for (const char *xdg : {static_cast<const char *>(nullptr), "", "relative/data"}) {
        const std::string drive = InstalledDriveC(bin.string(), xdg, home.c_str());
        EXPECT_EQ(drive, (home / ".local/share/korvena/drive_c").string()) << (xdg ? xdg : "unset");
        EXPECT_TRUE(fs::is_regular_file(home / ".local/share/korvena/drive_c/tp/3dobjs/diska.3d"));
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

// Later starts keep what the user has in the drive and only put back models that are missing.
TEST_F(Installed, LaterStartsKeepTheUsersFilesAndRestoreMissingModels) {
    const fs::path data = root / "data";
    const fs::path modelDirectory = data / "korvena/drive_c/tp/3dobjs";
    InstalledDriveC(bin.string(), data.c_str(), home.c_str());
    std::ofstream(modelDirectory / "korvena.3d", std::ios::trunc) << "my own word";
    std::ofstream(data / "korvena/drive_c/testfile.tmp") << "a test's file";
    fs::remove(modelDirectory / "diska.3d");

    InstalledDriveC(bin.string(), data.c_str(), home.c_str());
    EXPECT_EQ(Contents(modelDirectory / "korvena.3d"), "my own word");
    EXPECT_EQ(Contents(data / "korvena/drive_c/testfile.tmp"), "a test's file");
    EXPECT_EQ(Contents(modelDirectory / "diska.3d"), std::string("\x04\x00disk", 6));
}

struct NotInstalledCase {
    const char *Name;
    bool DriveBesideBinary;
    bool Models;
};

class NotInstalled : public Installed, public ::testing::WithParamInterface<NotInstalledCase> {};

// The build tree has drive_c beside the binary; a copied binary has no models beside it.
TEST_P(NotInstalled, KeepsTheDriveBesideTheBinary) {
    if (GetParam().DriveBesideBinary)
        fs::create_directories(bin / "drive_c");
    if (!GetParam().Models)
        fs::remove_all(models);
    const fs::path data = root / "data";
    EXPECT_EQ(InstalledDriveC(bin.string(), data.c_str(), home.c_str()), "");
    EXPECT_FALSE(fs::exists(data)) << "nothing is made for a binary that is not installed";
}

INSTANTIATE_TEST_SUITE_P(Layouts, NotInstalled,
                         ::testing::Values(NotInstalledCase{"BuildTree", true, true},
                                           NotInstalledCase{"NoModels", false, false},
                                           NotInstalledCase{"BuildTreeWithoutModels", true, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Installed, NoHomeAtAllGivesNoInstalledDrive) {
    EXPECT_EQ(InstalledDriveC(bin.string(), nullptr, nullptr), "");
    EXPECT_EQ(InstalledDriveC(bin.string(), nullptr, "not/absolute"), "");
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
    const std::string drive = InstalledDriveC(bin.string(), locked.c_str(), home.c_str());
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(drive, (locked / "korvena" / "drive_c").string());
    EXPECT_NE(message.find("korvena: cannot prepare"), std::string::npos) << message;
}

// The same failure for root: the data directory's place is taken by a plain file.
TEST_F(Installed, DataDirectoryThatIsAFileIsReported) {
    const fs::path data = root / "data";
    std::ofstream(data) << "not a directory";
    ::testing::internal::CaptureStderr();
    const std::string drive = InstalledDriveC(bin.string(), data.c_str(), home.c_str());
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(drive, (data / "korvena" / "drive_c").string());
    EXPECT_NE(message.find("korvena: cannot prepare"), std::string::npos) << message;
    EXPECT_EQ(Contents(data), "not a directory");
}

} // namespace
