// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fuzz target: any string as a DOS path, through TranslatePath, Reset, Rewrite and FindFirst.
// Each either gives a host path inside its drive's directory or refuses with a DOS error number;
// a file opened is inside its drive once links are resolved, and nothing outside the drives is
// created or changed, whatever links the drives hold.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "platform/machine/script.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/files.h"
#include "platform/runtime/files/find_file.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;

const fs::path &Root() { return fuzz::ScratchDirectory("korvena-fuzz-path"); }

constexpr const char *Precious = "PRECIOUS";

// A: and C: are directories with files, sub-directories and long names; A: also holds links to
// outside/ (to a file, to a missing file, to the directory, and a hard link) and one inside;
// E: is a link to A:; D: names a directory that does not exist and F: a plain file; other
// letters have no drive.
void MakeDrives() {
    const fs::path &root = Root();
    for (const char *directory :
         {"a/sub/deeper", "c/tp/3dobjs", "c/Long Directory Name", "outside"})
        fs::create_directories(root / directory);
    for (const char *file :
         {"a/TESTFILE.TMP", "a/sub/inner.dat", "a/a long file name.text", "a/a long file name.txt2",
          "c/tp/3dobjs/quenlax.3d", "c/README", "c/Long Directory Name/x.y", "f"})
        std::ofstream(root / file) << "x";
    std::ofstream(root / "outside" / "victim") << Precious;
    fs::create_symlink(root / "outside" / "victim", root / "a" / "out.lnk");
    fs::create_symlink("../outside/victim", root / "a" / "up.lnk");
    fs::create_symlink(root / "outside" / "created", root / "a" / "dangling.lnk");
    fs::create_symlink("sub/inner.dat", root / "a" / "in.lnk");
    fs::create_directory_symlink(root / "outside", root / "a" / "outdir");
    fs::create_hard_link(root / "outside" / "victim", root / "a" / "hard.txt");
    fs::create_directory_symlink(root / "a", root / "e");
    headless::Reset();
    for (char letter = 'a'; letter <= 'z'; ++letter)
        SetDrive(letter, "");
    SetDrive('a', (root / "a").string());
    SetDrive('c', (root / "c").string());
    SetDrive('d', (root / "gone").string());
    SetDrive('e', (root / "e").string());
    SetDrive('f', (root / "f").string());
}

bool IsDosError(uint16_t code) {
    using namespace DosErrorCode;
    for (const uint16_t known :
         {FileNotFound, PathNotFound, TooManyOpenFiles, AccessDenied, InvalidDrive, FileNotAssigned,
          WriteProtected, DriveNotReady, DataError, SeekError, HardwareFailure})
        if (code == known)
            return true;
    return false;
}

std::string Resolved(const std::string &path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Why the host path does not lie inside the drive's directory, or null when it does: the
// directory, then plain names only. Links in the drive are the open's to refuse.
const char *OutsideBecause(const std::string &hostPath, const std::string &drive) {
    if (drive.empty())
        return "a translated path has a drive behind it";
    if (hostPath.compare(0, drive.size(), drive) != 0)
        return "the path begins with its drive";
    const std::string rest = hostPath.substr(drive.size());
    if (!rest.empty() && rest[0] != '/')
        return "the drive's directory is a whole component";
    if (rest.find('\0') != std::string::npos)
        return "no NUL cuts the host path short";
    for (std::size_t start = 1; start < rest.size();) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string name = rest.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return "only plain names follow the drive";
        start = end + 1;
    }
    return nullptr;
}

// An open file lies inside its drive's real directory.
void RequireOpenInside(const File &file) {
    const std::string realDrive = Resolved(DriveDirectory(file.Drive));
    const std::string opened = Resolved("/proc/self/fd/" + std::to_string(file.Handle));
    Require(!realDrive.empty() && opened.compare(0, realDrive.size(), realDrive) == 0 &&
                (realDrive == "/" || opened.size() == realDrive.size() ||
                 opened[realDrive.size()] == '/'),
            "an open file lies inside its drive once links are resolved");
}

// outside/ holds its one file as it was.
void RequireOutsideUntouched() {
    const fs::path outside = Root() / "outside";
    std::ifstream in(outside / "victim");
    Require(std::string(std::istreambuf_iterator<char>(in), {}) == Precious,
            "no open through a link changes a file outside the drives");
    Require(std::distance(fs::directory_iterator(outside), fs::directory_iterator()) == 1,
            "no open through a link creates a file outside the drives");
}

void RequireInside(const std::string &hostPath, char letter) {
    Require(letter >= 'a' && letter <= 'z', "a translated path names its lower-case drive");
    const char *reason = OutsideBecause(hostPath, DriveDirectory(letter));
    Require(reason == nullptr, reason ? reason : "");
}

bool InsideSomeDrive(const std::string &hostPath) {
    for (char letter = 'a'; letter <= 'z'; ++letter)
        if (!DriveDirectory(letter).empty() && !OutsideBecause(hostPath, DriveDirectory(letter)))
            return true;
    return false;
}

bool Exists(const std::string &hostPath) {
    std::error_code error;
    return fs::exists(fs::symlink_status(hostPath, error));
}

// Reset or Rewrite with record size 1: 0, or the run-time error's number.
template <typename Open> uint16_t Opened(Open open, File &file) {
    try {
        open(file);
    } catch (const RunTimeError &error) {
        return error.Code;
    }
    return 0;
}

} // namespace

// The translation either refuses with a DOS error or gives a path inside the drive; 0 and the
// host path, or the refusal.
uint16_t CheckedTranslation(std::string_view dosPath, bool mustExist, std::string &hostPath) {
    char letter = 0;
    const uint16_t code = TranslatePath(dosPath, mustExist, hostPath, &letter);
    if (code != 0)
        Require(IsDosError(code), "a refusal is a DOS error number");
    else
        RequireInside(hostPath, letter);
    return code;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    static const bool prepared = (MakeDrives(), true);
    (void)prepared;
    const std::string dosPath(reinterpret_cast<const char *>(data), size);
    std::string hostPath;
    for (const bool mustExist : {true, false})
        CheckedTranslation(dosPath, mustExist, hostPath);

    // A file's name holds at most 255 characters: Reset and Rewrite open what Assign kept.
    File file;
    Assign(file, dosPath);
    const std::string assigned(file.Name.View());
    if (CheckedTranslation(assigned, true, hostPath) == 0) {
        Require(Exists(hostPath), "a path that must exist exists");
        const uint16_t opened = Opened([](File &f) { Reset(f, 1); }, file);
        Require(opened == 0 || IsDosError(opened), "Reset refuses with a DOS error");
        if (opened == 0) {
            Require(file.HostPath == hostPath, "Reset opens the translated path");
            RequireOpenInside(file);
            Close(file);
        }
    }
    // Rewrite only where the translation was checked: the fuzzer must not create or empty
    // anything outside its scratch directory even if the two were to differ.
    if (CheckedTranslation(assigned, false, hostPath) == 0) {
        const bool existed = Exists(hostPath);
        const uint16_t created = Opened([](File &f) { Rewrite(f, 1); }, file);
        Require(created == 0 || IsDosError(created), "Rewrite refuses with a DOS error");
        if (created == 0) {
            Require(file.HostPath == hostPath, "Rewrite creates the translated path");
            RequireOpenInside(file);
            Close(file);
            std::error_code ignored;
            if (!existed)
                fs::remove(hostPath, ignored);
        }
    }

    SearchRec rec;
    FindFirst(dosPath, AnyFile, rec);
    if (RunTime.DosError == 0)
        Require(InsideSomeDrive(rec.Directory), "a search reads a directory inside a drive");
    else
        Require(RunTime.DosError == DosErrorCode::NoMoreFiles ||
                    IsDosError(uint16_t(RunTime.DosError)),
                "a failed search sets a DOS error number");
    RequireOutsideUntouched();
    return 0;
}
