// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Drive letters and DOS paths: confinement to the drive, names without case, short aliases of
// long host names, the default drives, and the directory search.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive_test_support.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/find_file.h"

namespace {

namespace fs = std::filesystem;

// Builds small directory trees, makes them drive C: and checks how DOS names reach the host files
// in them. The path tests hand TranslatePath a DOS path and get a host path or an error code; the
// search tests use FindFirst and FindNext, which answer through RunTime.DosError and the caller's
// record. The two meet where each name a search found is translated back and must lead to its own
// file. Drive letters are shared by the whole program, so they are reset before and after each
// test, and C: is set after the first reset.
class DriveTree : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDrives();
        root = drives.Make("drives").string();
        SetDrive('c', root);
    }
    void TearDown() override { ResetDrives(); }
    // Writes a file of the given size under the root. A directory in the name must exist already:
    // the stream's failure is not checked, so the file would simply be missing.
    void Make(const std::string &name, std::size_t bytes = 1) {
        std::ofstream out(root + "/" + name, std::ios::binary);
        out << std::string(bytes, 'x');
    }
    TemporaryDrives drives;
    std::string root;
};

using Paths = DriveTree;

// Host is null for a failure, and empty when the path is the drive's root itself. DosPath is a
// view so that a path can hold a zero byte. With MustExist false only the last component may be
// missing; its directory must still be there.
struct PathCase {
    std::string_view DosPath;
    bool MustExist;
    uint16_t Expected;
    const char *Host; // inside the drive, for a success
};

TEST_F(Paths, TranslateConfinesMatchesCaseAndAliases) {
    // Both long names shorten to ALONGF~n.TXT, and number 1 belongs to a real file. The rest are
    // numbered in name order, where a space sorts before a dot: "A Long File Name 2.txt" gets ~2
    // and "A Long File Name.txt" ~3. In the same way DUP.TXT sorts before dup.txt and keeps the
    // plain name, which leaves DUP~1.TXT for the other.
    Make("TestFile.TMP");
    Make("A Long File Name.txt");
    Make("A Long File Name 2.txt");
    Make("alongf~1.txt"); // a real 8.3 name keeps itself; the aliases step round it
    Make("DUP.TXT");
    Make("dup.txt");
    Make("archive.tar.gz");
    fs::create_directory(root + "/Sub");
    Make("Sub/inner.dat");
    // An empty directory and one that does not exist both make a drive that is not ready, unlike a
    // malformed letter, which is an invalid drive.
    SetDrive('q', "");
    SetDrive('r', root + "/gone");

    // Going up from the root stays at the root, so no number of ".." leaves the drive. A bad
    // character gives file not found in the last component and path not found in an earlier one.
    // The two paths with a zero byte state their length of 16, since a view made from the literal
    // alone would end at that byte.
    const PathCase cases[] = {
        {"c:\\testfile.tmp", true, 0, "TestFile.TMP"},
        {"C:\\TESTFILE.TMP", true, 0, "TestFile.TMP"},
        {"c:/testfile.tmp", true, 0, "TestFile.TMP"},
        {"testfile.tmp", true, 0, "TestFile.TMP"}, // no drive: C:
        {"\\testfile.tmp", true, 0, "TestFile.TMP"},
        {"c:testfile.tmp", true, 0, "TestFile.TMP"},
        {"c:\\..\\..\\testfile.tmp", true, 0, "TestFile.TMP"},
        {"c:\\sub\\..\\..\\..\\testfile.tmp", true, 0, "TestFile.TMP"},
        {"c:\\..\\..\\etc\\passwd", true, DosErrorCode::PathNotFound, nullptr},
        {"c:\\..\\..\\..\\..\\tmp", false, 0, "tmp"}, // created inside the drive, not /tmp
        {"c:\\SUB\\INNER.DAT", true, 0, "Sub/inner.dat"},
        {"c:\\sub\\.\\inner.dat", true, 0, "Sub/inner.dat"},
        {"c:\\alongf~1.txt", true, 0, "alongf~1.txt"},
        {"c:\\ALONGF~2.TXT", true, 0, "A Long File Name 2.txt"},
        {"c:\\alongf~3.txt", true, 0, "A Long File Name.txt"},
        {"c:\\a long file name.TXT", true, 0, "A Long File Name.txt"},
        {"c:\\dup.txt", true, 0, "DUP.TXT"},
        {"c:\\DUP~1.TXT", true, 0, "dup.txt"},
        {"c:\\archiv~1.gz", true, 0, "archive.tar.gz"},
        {"c:\\newfile.tmp", false, 0, "newfile.tmp"},
        {"c:\\sub\\NewFile.tmp", false, 0, "Sub/NewFile.tmp"},
        {"c:\\newfile.tmp", true, DosErrorCode::FileNotFound, nullptr},
        {"c:\\nodir\\newfile.tmp", false, DosErrorCode::PathNotFound, nullptr},
        {"c:\\testfile.tmp\\x", false, DosErrorCode::PathNotFound, nullptr},
        {"c:\\\\testfile.tmp", true, DosErrorCode::PathNotFound, nullptr},
        {"c:\\sub\\", false, DosErrorCode::PathNotFound, nullptr},
        {"c:\\te*t.tmp", false, DosErrorCode::FileNotFound, nullptr},
        {"c:\\su?\\inner.dat", true, DosErrorCode::PathNotFound, nullptr},
        {"c:\\sub\\a:b", false, DosErrorCode::FileNotFound, nullptr},
        {std::string_view("c:\\test\0file.tmp", 16), false, DosErrorCode::FileNotFound, nullptr},
        {std::string_view("c:\\s\0b\\inner.dat", 16), false, DosErrorCode::PathNotFound, nullptr},
        {"1:\\x", false, DosErrorCode::InvalidDrive, nullptr},
        {":\\x", false, DosErrorCode::InvalidDrive, nullptr},
        {"ab:\\x", false, DosErrorCode::InvalidDrive, nullptr},
        {"q:\\x", false, DosErrorCode::DriveNotReady, nullptr},
        {"r:\\x", false, DosErrorCode::DriveNotReady, nullptr},
        {"c:\\", true, 0, ""},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(std::string(c.DosPath));
        std::string host = "unchanged";
        EXPECT_EQ(TranslatePath(c.DosPath, c.MustExist, host), c.Expected);
        if (c.Expected == 0) {
            EXPECT_EQ(host, *c.Host ? root + "/" + c.Host : root);
        }
    }
}

TEST_F(Paths, DriveLettersFromTheEnvironmentAndCBesideTheBinary) {
    // The letters found on media come from a mount table of the test's own, of a machine with
    // its system disk alone, so no mount of the machine running it changes what it sees.
    const std::string fixtures = std::string(KORVENA_SOURCE_DIR) + "/tests/drives/";
    drives::UseDriveSources({fixtures + "system.mountinfo", fixtures + "sys/class/block"});
    // Its destructor also runs if the test stops early, and before TearDown, so the reset there no
    // longer sees the fixture table.
    struct SystemSources {
        ~SystemSources() { drives::UseDriveSources({}); }
    } systemSourcesAfter;
    setenv("KORVENA_DRIVE_E", root.c_str(), 1);
    setenv("KORVENA_DRIVE_F", "", 1);
    const char *ownC = std::getenv("KORVENA_DRIVE_C");
    // Copied before unsetenv, which may invalidate the pointer. Afterwards ownC only tells a
    // variable that was unset from one that was empty.
    const std::string savedC = ownC ? ownC : "";
    unsetenv("KORVENA_DRIVE_C");
    // Drops the C: of SetUp and reads the environment again, so it must follow all the changes
    // above.
    ResetDrives();
    EXPECT_EQ(DriveDirectory('e'), root);
    EXPECT_EQ(DriveDirectory('E'), root);
    EXPECT_EQ(DriveDirectory('f'), "");
    EXPECT_EQ(DriveDirectory('1'), "");
    const std::string besideBinary =
        fs::read_symlink("/proc/self/exe").parent_path().string() + "/drive_c";
    EXPECT_EQ(DriveDirectory('c'), besideBinary);
    EXPECT_TRUE(fs::is_directory(besideBinary));
    for (char letter : std::string("bghz"))
        EXPECT_EQ(DriveDirectory(letter), "") << letter;
    unsetenv("KORVENA_DRIVE_E");
    unsetenv("KORVENA_DRIVE_F");
    if (ownC)
        setenv("KORVENA_DRIVE_C", savedC.c_str(), 1);
}

using Search = DriveTree;

struct Found {
    std::string Name;
    int32_t Size;
};

// Collects a whole search, stopping at the first non-zero status or at 100 entries, so an endless
// search fails instead of hanging. The record is the caller's, who can look at what the end left
// in it.
std::vector<Found> SearchAll(std::string_view pattern, uint8_t attribute, SearchRec &rec) {
    std::vector<Found> found;
    FindFirst(pattern, attribute, rec);
    while (RunTime.DosError == 0 && found.size() < 100) {
        found.push_back({rec.Name.Text(), rec.Size});
        FindNext(rec);
    }
    return found;
}

TEST_F(Search, ArchiveYieldsPlainFilesInNameOrder) {
    Make("b.dat", 10);
    Make("a.dat", 5);
    Make(".hidden", 7);
    Make("Long Name File.bin", 3);
    // The directory, the link to it, the broken link, the pipe and the dot file must not be
    // listed. A link to a plain file counts as one and shows its target's 5 bytes.
    fs::create_directory(root + "/zdir");
    fs::create_symlink(root + "/zdir", root + "/dirlink");
    fs::create_symlink(root + "/a.dat", root + "/filelink");
    fs::create_symlink(root + "/nowhere", root + "/broken");
    mkfifo((root + "/pipe").c_str(), 0644);
    const int big = open((root + "/big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(big, 0);
    // 3 GiB is 3221225472 bytes, more than the record's signed 32-bit size holds, so the search
    // reports the largest value, 2147483647. The cast makes the shift 64 bits wide.
    ASSERT_EQ(ftruncate(big, off_t(3) << 30), 0); // sparse, 3 GiB
    close(big);

    SearchRec rec;
    const std::vector<Found> found = SearchAll("c:\\*.*", Archive, rec);
    // Capitals sort before small letters in the host names, so "Long Name File.bin" comes first,
    // listed under its short alias.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"LONGNA~1.BIN", 3}, {"a.dat", 5}, {"b.dat", 10}, {"big.bin", 2147483647}, {"filelink", 5}};
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].Name, expected[i].first);
        EXPECT_EQ(found[i].Size, expected[i].second);
    }
    // The end: status 18, the record still shows the last entry, and stays so.
    EXPECT_EQ(RunTime.DosError, DosErrorCode::NoMoreFiles);
    FindNext(rec);
    EXPECT_EQ(RunTime.DosError, DosErrorCode::NoMoreFiles);
    EXPECT_EQ(rec.Name, "filelink");
    EXPECT_EQ(rec.Size, 5);

    // Every name found opens its own file.
    for (const Found &f : found) {
        std::string host;
        ASSERT_EQ(TranslatePath("c:\\" + f.Name, true, host), 0) << f.Name;
        // Compares the files themselves and not the path texts, so the alias must reach the
        // long-named file.
        EXPECT_TRUE(fs::equivalent(
            host, root + "/" + (f.Name == "LONGNA~1.BIN" ? "Long Name File.bin" : f.Name)));
    }

    const std::vector<Found> dats = SearchAll("C:\\*.DAT", Archive, rec);
    ASSERT_EQ(dats.size(), 2u);
    EXPECT_EQ(dats[0].Name, "a.dat");
    EXPECT_EQ(dats[1].Name, "b.dat");
    EXPECT_EQ(SearchAll("c:\\?.dat", Archive, rec).size(), 2u);
    EXPECT_EQ(SearchAll("c:\\*", Archive, rec).size(), 1u); // only "filelink" has no extension
}

TEST_F(Search, FailuresSetTheStatusAndKeepTheRecord) {
    Make("one.dat", 4);
    SetDrive('q', "");
    SearchRec rec;
    // Fills the record first, so that the failures below can be seen to leave it alone.
    FindFirst("c:\\*.*", Archive, rec);
    ASSERT_EQ(RunTime.DosError, 0);
    struct Case {
        const char *Pattern;
        int16_t Expected;
    };
    const Case cases[] = {
        {"c:\\*.xyz", DosErrorCode::NoMoreFiles},
        {"c:\\nodir\\*.*", DosErrorCode::PathNotFound},
        {"c:\\one.dat\\*.*", DosErrorCode::PathNotFound},
        {"q:\\*.*", DosErrorCode::DriveNotReady},
        {"5:\\*.*", DosErrorCode::InvalidDrive},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Pattern);
        FindFirst(c.Pattern, Archive, rec);
        EXPECT_EQ(RunTime.DosError, c.Expected);
        EXPECT_EQ(rec.Name, "one.dat");
        EXPECT_EQ(rec.Size, 4);
        // After a failed start there is no search to go on with: whatever the first error was, the
        // next call reports no more files.
        FindNext(rec);
        EXPECT_EQ(RunTime.DosError, DosErrorCode::NoMoreFiles);
    }
}

TEST_F(Search, DirectoryAttributeAddsDirectories) {
    Make("file.dat");
    fs::create_directory(root + "/sub");
    Make("sub/deep.dat", 9);
    SearchRec rec;
    const std::vector<Found> found = SearchAll("c:\\*.*", AnyFile, rec);
    // Exactly two entries, file.dat and sub, so no "." or ".." is listed.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].Name, "sub");
    const std::vector<Found> deep = SearchAll("c:\\SUB\\*.*", Archive, rec);
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0].Name, "deep.dat");
    EXPECT_EQ(deep[0].Size, 9);
}

} // namespace
