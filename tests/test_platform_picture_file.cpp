// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a picture of the screen goes: a new or regular file takes the whole picture; anything else
// at the name, a missing directory or a full disk leaves every file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <png.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/machine.h"
#include "platform/machine/script.h"

namespace {

namespace fs = std::filesystem;

// What a directory tree holds, looked at without following links or opening anything but
// regular files: each name's kind, identity, device number, link target and content.
struct Entry {
    mode_t Mode;
    ino_t Inode;
    dev_t Device;
    std::string Content; // a regular file's bytes, a link's target
    bool operator==(const Entry &) const = default;
};
using Tree = std::map<std::string, Entry>;

Tree Look(const std::string &directory) {
    Tree tree;
    for (const fs::directory_entry &item : fs::recursive_directory_iterator(directory)) {
        struct stat status {};
        if (lstat(item.path().c_str(), &status) != 0)
            continue;
        Entry entry{status.st_mode, status.st_ino, status.st_rdev, {}};
        if (S_ISREG(status.st_mode)) {
            std::ifstream in(item.path(), std::ios::binary);
            entry.Content.assign(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISLNK(status.st_mode)) {
            entry.Content = fs::read_symlink(item.path()).string();
        }
        tree[item.path().string().substr(directory.size() + 1)] = entry; // the link's own name
    }
    return tree;
}

bool IsWholePicture(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    return read && image.width == 640 && image.height == 480;
}

void WriteFile(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

struct PictureCase {
    const char *Name;
    bool NeedsRoot;                                // device nodes and mounts
    const char *Target;                            // the name given, inside the test's directory
    std::function<bool(const std::string &)> Make; // what lies there before; false: skip
    const char *Replaced;                          // the file the picture becomes, or null
    const char *Said;                              // a part of the one line on stderr, or null
};

const PictureCase PictureCases[] = {
    {"ANewFile", false, "picture.png", [](const std::string &) { return true; }, "picture.png",
     nullptr},
    {"AnExistingFile", false, "picture.png",
     [](const std::string &d) {
         WriteFile(d + "/picture.png", "the last picture");
         return chmod((d + "/picture.png").c_str(), 0640) == 0;
     },
     "picture.png", nullptr},
    {"ALinkToAFile", false, "picture.png",
     [](const std::string &d) {
         WriteFile(d + "/kept.png", "the last picture");
         return symlink("kept.png", (d + "/picture.png").c_str()) == 0;
     },
     "kept.png", nullptr},
    {"ACopyOfDevFull", true, "full",
     [](const std::string &d) {
         return mknod((d + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
     },
     nullptr, "it is a character device, not a regular file; it is left as it was"},
    {"AFifo", false, "fifo",
     [](const std::string &d) { return mkfifo((d + "/fifo").c_str(), 0644) == 0; }, nullptr,
     "it is a FIFO, not a regular file"},
    {"ADirectory", false, "pictures",
     [](const std::string &d) { return fs::create_directory(d + "/pictures"); }, nullptr,
     "it is a directory, not a regular file"},
    {"ALinkToNothing", false, "picture.png",
     [](const std::string &d) { return symlink("gone.png", (d + "/picture.png").c_str()) == 0; },
     nullptr, "a symbolic link that leads to no file"},
    {"AMissingDirectory", false, "missing/picture.png", [](const std::string &) { return true; },
     nullptr, "missing/picture.png: No such file or directory"},
    {"AMissingDirectoryWithANewlineInItsName", false, "new\nline/picture.png",
     [](const std::string &) { return true; }, nullptr, "new\\012line/picture.png: No such file"},
    {"AFullDisk", true, "small/picture.png",
     [](const std::string &d) {
         const std::string small = d + "/small";
         fs::create_directory(small);
         if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
             return false;
         WriteFile(small + "/picture.png", "the last picture");
         // Fills what is left: the picture then finds no room beside the old one.
         std::ofstream filler(small + "/filler", std::ios::binary);
         for (int i = 0; i < 64 * 1024 && filler; ++i)
             filler.put('x');
         return true;
     },
     nullptr, "No space left on device; the file there is left as it was"},
};

void PrintTo(const PictureCase &c, std::ostream *out) { *out << c.Name; }

class PictureFile : public ::testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override {
        headless::Reset();
        directory = (fs::path(testing::TempDir()) / ("korvena_picture_" + std::to_string(getpid())))
                        .string();
        fs::remove_all(directory);
        fs::create_directory(directory);
    }
    void TearDown() override {
        umount2((directory + "/small").c_str(), MNT_DETACH);
        fs::remove_all(directory);
    }
    std::string directory;
};

TEST_P(PictureFile, TakesTheWholePictureOrLeavesEverythingAsItWas) {
    const PictureCase &c = GetParam();
    if (c.NeedsRoot && geteuid() != 0)
        GTEST_SKIP() << "needs root to make a device node or mount a small tmpfs";
    if (!c.Make(directory))
        GTEST_SKIP() << "cannot prepare the case here: " << std::strerror(errno);
    PutPixel(320, 240, White); // something on the screen, so the picture is a real one
    const Tree before = Look(directory);

    testing::internal::CaptureStderr();
    const bool written = SaveFramebufferPng(directory + "/" + c.Target);
    const std::string said = testing::internal::GetCapturedStderr();

    Tree after = Look(directory);
    Tree expected = before;
    if (c.Replaced) {
        EXPECT_TRUE(written);
        EXPECT_EQ(said, "");
        EXPECT_TRUE(IsWholePicture(directory + "/" + c.Replaced));
        // The picture's file is new; its mode is the one it replaced, when it replaced one.
        ASSERT_EQ(after.count(c.Replaced), 1u);
        if (const auto old = before.find(c.Replaced); old != before.end()) {
            EXPECT_EQ(after[c.Replaced].Mode, old->second.Mode);
            EXPECT_NE(after[c.Replaced].Content, old->second.Content);
        }
        after.erase(c.Replaced);
        expected.erase(c.Replaced);
    } else {
        EXPECT_FALSE(written);
        EXPECT_NE(said.find(c.Said), std::string::npos) << said;
        EXPECT_NE(said.find("korvena: cannot write the picture"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // Nothing else was made, removed or changed: no temporary file is left beside the target.
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Targets, PictureFile, ::testing::ValuesIn(PictureCases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
