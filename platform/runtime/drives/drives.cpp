// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Drive letters naming host directories, and DOS paths translated into them.
#include "platform/runtime/drives/drives.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/runtime/drives/drive_detection.h"
#include "platform/runtime/drives/drives_listing.h"
#include "platform/runtime/drives/files_beneath.h"
#include "platform/runtime/drives/install_location.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/options/settings.h"

namespace {

std::string Absolute(const std::string &path) {
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// C: is drive_c beside the running binary, made when it is missing; an installed Korvena keeps
// it in the user's data directory instead, and never beside itself.
std::string DefaultDriveC(std::string &origin) {
    const InstalledDrive installed = FindInstalledDriveC();
    if (installed.Installed) {
        origin = installed.Setting;
        return installed.Directory;
    }
    origin = "the default beside the program";
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        origin = "the program's own place is unknown; set KORVENA_DRIVE_C";
        return {};
    }
    std::string directory(exe, static_cast<std::size_t>(length));
    directory = directory.substr(0, directory.rfind('/') + 1) + "drive_c";
    mkdir(directory.c_str(), 0755);
    return directory;
}

// Why a letter that no setting names has no directory.
std::string NothingFound(int index) {
    const std::string variable = drives::LetterSetting(char('a' + index));
    if (index == 'a' - 'a')
        return "no floppy is mounted and " + variable + " is not set";
    if (index == 'd' - 'a')
        return "no CD or DVD is mounted and " + variable + " is not set";
    if (index >= 'e' - 'a')
        return "no other medium is mounted for it and " + variable + " is not set";
    return variable + " is not set";
}

std::string FoundOrigin(const drives::FoundDrive &drive) {
    std::string what;
    if (drive.Letter == 'a')
        what += "the first floppy mounted";
    else if (drive.Letter == 'd')
        what += "the first CD or DVD mounted";
    else if (drive.Medium.Kind == drives::DriveKind::Floppy)
        what += "a floppy mounted there";
    else if (drive.Medium.Kind == drives::DriveKind::Optical)
        what += "a CD or DVD mounted there";
    else if (drive.Medium.Kind == drives::DriveKind::Removable)
        what += "a removable medium mounted there";
    else
        what += "a disk mounted there";
    what += ", " + drive.Medium.Device;
    if (!drive.Medium.Model.empty())
        what += " (" + drive.Medium.Model + ")";
    return what;
}

// Splits off the drive: "x:" with a letter, or C: when the path names none.
uint16_t SplitDrive(std::string_view dosPath, char &letter, std::string_view &rest) {
    const std::size_t colon = dosPath.find(':');
    const std::size_t separator = dosPath.find_first_of("\\/");
    if (colon == std::string_view::npos ||
        (separator != std::string_view::npos && separator < colon)) {
        letter = 'c';
        rest = dosPath;
        return 0;
    }
    if (colon != 1 || files::LetterIndex(dosPath[0]) < 0)
        return DosErrorCode::InvalidDrive;
    letter = static_cast<char>('a' + files::LetterIndex(dosPath[0]));
    rest = dosPath.substr(2);
    return 0;
}

bool IsValidComponent(std::string_view component) {
    for (char c : component)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\"*/:<>?\\|", c))
            return false;
    return true;
}

// The DOS name first (unique within the directory), then the host's own long name.
const drives::DirectoryEntry *FindEntry(const std::vector<drives::DirectoryEntry> &entries,
                                        std::string_view name) {
    for (const drives::DirectoryEntry &entry : entries)
        if (drives::EqualNoCase(entry.DosName, name))
            return &entry;
    for (const drives::DirectoryEntry &entry : entries)
        if (drives::EqualNoCase(entry.HostName, name))
            return &entry;
    return nullptr;
}

// One letter: its host directory (empty: none), what chose it, and for messages that choice in
// words ("KORVENA_DRIVE_C") or why the letter has none.
struct Letter {
    std::string Directory;
    std::string Origin;
    drives::LetterChoice Choice = drives::LetterChoice::None;
};

// The drive letters: set from the settings on first use, the found ones worked out again by each
// scan of the mounted media.
struct DriveTable {
    std::array<Letter, 26> Letters;
    std::vector<drives::FoundDrive> Found; // by the last scan that read the mount table
    std::string ScanProblem;
    drives::DriveSources Sources;
    bool Ready = false;

    void Ensure() {
        if (!Ready)
            Reset();
    }
    void Reset();
    void Scan();
};

DriveTable table;

// The letters a test holds (drive_hold.cpp): each one's open directory, null when not held, and
// the host path it had when the hold began.
struct Hold {
    std::shared_ptr<const files::OpenDirectory> Directory;
    std::string Root;
};
std::array<Hold, 26> holds;

// Back to the settings and the defaults, then the letters found.
void DriveTable::Reset() {
    Ready = true;
    Found.clear();
    for (int index = 0; index < 26; ++index) {
        const std::string variable = drives::LetterSetting(char('a' + index));
        Letter &letter = Letters[index];
        letter.Origin = variable;
        letter.Choice = drives::LetterChoice::Setting;
        if (const std::optional<std::string> value = DriveSetting(char('a' + index))) {
            letter.Directory = Absolute(*value); // set but empty: nothing behind it
            if (value->empty())
                letter.Origin = variable + " is empty";
        } else if (index == 'c' - 'a') {
            letter.Directory = DefaultDriveC(letter.Origin);
            letter.Choice = drives::LetterChoice::ProgramDrive;
        } else {
            letter.Directory.clear();
            letter.Choice = drives::LetterChoice::None;
            letter.Origin = NothingFound(index);
        }
    }
    Scan();
}

// The letters no setting names, from the devices mounted now. A table that cannot be read keeps
// what was found before.
void DriveTable::Scan() {
    drives::FixedLetters fixed;
    for (int index = 0; index < 26; ++index)
        if (Letters[index].Choice != drives::LetterChoice::Found &&
            Letters[index].Choice != drives::LetterChoice::None) {
            fixed.Fixed[index] = true;
            fixed.Directories[index] = Letters[index].Directory;
        }
    drives::Detection detection = drives::DetectDrives(Sources, fixed, Found);
    ScanProblem = detection.Problem;
    if (!detection.TableRead) {
        for (int index = 0; index < 26; ++index)
            if (Letters[index].Choice == drives::LetterChoice::None && index != 'b' - 'a')
                Letters[index].Origin = "nothing is found: " + ScanProblem;
        return;
    }
    for (const drives::FoundDrive &gone : Found) {
        Letter &letter = Letters[gone.Letter - 'a'];
        if (letter.Choice != drives::LetterChoice::Found)
            continue;
        letter.Choice = drives::LetterChoice::None;
        letter.Directory.clear();
        letter.Origin =
            "the medium " + gone.Medium.Device + " is no longer mounted at " + gone.Directory;
    }
    for (const drives::FoundDrive &drive : detection.Drives) {
        Letter &letter = Letters[drive.Letter - 'a'];
        letter.Choice = drives::LetterChoice::Found;
        letter.Directory = drive.Directory;
        letter.Origin = FoundOrigin(drive);
    }
    Found = std::move(detection.Drives);
}

} // namespace

void SetDrive(char letter, const std::string &hostDirectory) {
    table.Ensure();
    const int index = files::LetterIndex(letter);
    if (index < 0)
        return;
    Letter &drive = table.Letters[index];
    drive.Directory = Absolute(hostDirectory);
    drive.Choice = drives::LetterChoice::Program;
    drive.Origin = hostDirectory.empty() ? "the program set none" : "the program's own setting";
}

std::string DriveDirectory(char letter) {
    table.Ensure();
    const int index = files::LetterIndex(letter);
    return index < 0 ? std::string() : table.Letters[index].Directory;
}

std::string DriveDescription(char letter) {
    table.Ensure();
    const int index = files::LetterIndex(letter);
    if (index < 0)
        return "there is no drive " + std::string(1, letter) + ":";
    const Letter &entry = table.Letters[index];
    const std::string drive = std::string(1, char('A' + index)) + ":";
    if (entry.Directory.empty())
        return drive + " has no directory: " + entry.Origin;
    return drive + " is " + entry.Directory + ", from " + entry.Origin;
}

void ResetDrives() { table.Reset(); }

std::string HostPathFor(std::string_view dosPath, char *driveLetter) {
    char letter = 0;
    std::string_view rest;
    const bool named = SplitDrive(dosPath, letter, rest) == 0;
    if (driveLetter)
        *driveLetter = named ? letter : 0;
    std::string hostPath;
    if (!named || TranslatePath(dosPath, false, hostPath) == 0)
        return hostPath;
    // A path that leads nowhere yet: the drive's directory and the names as written.
    hostPath = DriveDirectory(letter);
    if (hostPath.empty())
        return {};
    std::vector<std::string_view> names;
    while (!rest.empty()) {
        const std::size_t separator = rest.find_first_of("\\/");
        const std::string_view name = rest.substr(0, separator);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        rest.remove_prefix(separator == std::string_view::npos ? rest.size() : separator + 1);
    }
    for (std::string_view name : names)
        hostPath.append("/").append(name);
    return hostPath;
}

uint16_t TranslatePath(std::string_view dosPath, bool mustExist, std::string &hostPath,
                       char *driveLetter) {
    files::DrivePath path;
    const uint16_t code = files::TranslateInDrive(dosPath, mustExist, path);
    if (driveLetter && path.Drive)
        *driveLetter = path.Drive;
    if (code == 0)
        hostPath = path.Host();
    return code;
}

namespace drives {

std::string LetterSetting(char letter) { return DriveSettingName(letter); }

void FindDrivesAgain() {
    if (!table.Ready)
        table.Reset();
    else
        table.Scan();
}

void UseDriveSources(const DriveSources &sources) {
    const DriveSources system;
    table.Sources.MountTable = sources.MountTable.empty() ? system.MountTable : sources.MountTable;
    table.Sources.SysBlock = sources.SysBlock.empty() ? system.SysBlock : sources.SysBlock;
}

const DriveSources &CurrentDriveSources() { return table.Sources; }

LetterChoice ChoiceOf(char letter) {
    table.Ensure();
    const int index = files::LetterIndex(letter);
    return index < 0 ? LetterChoice::None : table.Letters[index].Choice;
}

const std::vector<FoundDrive> &FoundDrives() {
    table.Ensure();
    return table.Found;
}

const std::string &ScanProblem() {
    table.Ensure();
    return table.ScanProblem;
}

} // namespace drives

namespace files {

int LetterIndex(char letter) {
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

std::shared_ptr<const OpenDirectory> HeldDirectory(char letter, std::string &root) {
    const int index = LetterIndex(letter);
    if (index < 0 || !holds[index].Directory)
        return nullptr;
    root = holds[index].Root;
    return holds[index].Directory;
}

void SetHeldDirectory(char letter, std::shared_ptr<const OpenDirectory> directory,
                      std::string root) {
    if (const int index = LetterIndex(letter); index >= 0)
        holds[index] = directory ? Hold{std::move(directory), std::move(root)} : Hold{};
}

uint16_t TranslateInDrive(std::string_view dosPath, bool mustExist, DrivePath &path) {
    char letter = 0;
    std::string_view rest;
    if (const uint16_t code = SplitDrive(dosPath, letter, rest))
        return code;
    path.Drive = letter;
    path.Relative.clear();
    // A held drive is the directory its test opened; any other is opened now, once for the
    // whole translation and the open that follows it.
    path.Directory = HeldDirectory(letter, path.Root);
    if (!path.Directory) {
        path.Root = DriveDirectory(letter);
        if (path.Root.empty())
            return DosErrorCode::DriveNotReady;
        const int handle = open(path.Root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
            return errno == EACCES ? DosErrorCode::AccessDenied : DosErrorCode::DriveNotReady;
        path.Directory = std::make_shared<const OpenDirectory>(handle);
    }

    // Components are taken lexically: ".." never climbs above the drive's root.
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
        rest.remove_prefix(1);
    std::vector<std::string_view> components;
    while (!rest.empty()) {
        const std::size_t separator = rest.find_first_of("\\/");
        components.push_back(rest.substr(0, separator));
        if (separator == std::string_view::npos)
            break;
        rest.remove_prefix(separator + 1);
        if (rest.empty())
            components.push_back({}); // a trailing separator: an empty last name
    }

    std::vector<std::string> resolved;
    std::vector<drives::DirectoryEntry> entries;
    auto joined = [&resolved] {
        std::string relative;
        for (const std::string &name : resolved)
            relative += (relative.empty() ? "" : "/") + name;
        return relative;
    };
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string_view component = components[i];
        const bool last = i + 1 == components.size();
        const uint16_t notFound = last ? DosErrorCode::FileNotFound : DosErrorCode::PathNotFound;
        if (component == ".")
            continue;
        if (component == "..") {
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        if (component.empty())
            return DosErrorCode::PathNotFound;
        if (!IsValidComponent(component))
            return notFound;
        // Each directory is read beneath the drive: a linked directory that leads out of it is
        // not looked into.
        const int directory = OpenBeneath(path, joined(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (const int error = directory < 0 ? errno : drives::ListDirectory(directory, entries))
            return error == ENOENT || error == ENOTDIR ? DosErrorCode::PathNotFound
                                                       : ErrorFromErrno(error, false);
        if (const drives::DirectoryEntry *entry = FindEntry(entries, component))
            resolved.push_back(entry->HostName);
        else if (!last || mustExist)
            return notFound;
        else
            resolved.emplace_back(component);
    }
    path.Relative = joined();
    return 0;
}

} // namespace files
