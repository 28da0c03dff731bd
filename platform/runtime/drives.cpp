// Drive letters naming host directories, and DOS paths translated into them.
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/runtime/drives_listing.h"
#include "platform/runtime/files.h"
#include "platform/runtime/files_host.h"
#include "platform/runtime/install_location.h"
#include "platform/runtime/run_error.h"

namespace {

// Maps DOS drive letters to host directories and resolves DOS paths inside them. ResetDrives fills
// one slot per letter from the environment or from defaults, and EnsureDrives runs it on first
// use. TranslateInDrive does the strict lookup: it splits off the letter, then matches one
// component at a time against real directory listings, and TranslatePath turns its result into a
// host path. HostPathFor tries that first and falls back to joining the names as text. Index 0 is
// A and 25 is Z; an empty directory means that nothing is behind the letter.
std::array<std::string, 26> driveDirectories;
// What chose each directory ("KORVENA_DRIVE_C"), or why a letter has none, for error messages.
std::array<std::string, 26> driveOrigins;
bool drivesReady = false;

void EnsureDrives() {
    if (!drivesReady)
        ResetDrives();
}

// Gives 0 to 25 for an ASCII letter in either case and -1 for anything else, so callers must test
// the result before using it as an index.
int LetterIndex(char letter) {
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

// An empty path stays empty instead of becoming the current directory, because empty marks a
// letter without a directory.
std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// C: is drive_c beside the running binary, made when it is missing; an installed Korvena keeps
// it in the user's data directory instead, and never beside itself.
std::string DefaultDriveC(std::string& origin) {
    const InstalledDrive installed = FindInstalledDriveC();
    if (installed.Installed) {
        origin = installed.Setting;
        return installed.Directory;
    }
    origin = "the default beside the program";
    char exe[PATH_MAX];
    // readlink writes no terminating null, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        origin = "the program's own place is unknown; set KORVENA_DRIVE_C";
        return {};
    }
    std::string directory(exe, static_cast<std::size_t>(length));
    // Keeps everything up to and including the last slash: "/opt/game/prog" gives
    // "/opt/game/drive_c".
    directory = directory.substr(0, directory.rfind('/') + 1) + "drive_c";
    // The result is not checked: a directory that already exists makes mkdir fail harmlessly, and
    // one that could not be made shows up later, when TranslateInDrive calls stat on the root.
    mkdir(directory.c_str(), 0755);
    return directory;
}

// /proc/mounts writes blanks, tabs, newlines and backslashes as octal escapes.
std::string Unescape(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '7') {
            // Three octal digits make one byte: "\040" is 0 * 64 + 4 * 8 + 0 = 32, a blank.
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// Needs a digit right after "/dev/fd", so "/dev/fd0" matches, while the bare "/dev/fd" (7
// characters) does not.
bool IsFloppyDevice(const std::string& device) {
    if (device.rfind("/dev/fd", 0) != 0 || device.size() == 7)
        return false;
    return device[7] >= '0' && device[7] <= '9';
}

// A: the first mounted floppy, D: the first mounted CD/DVD file system.
void DefaultsFromMounts(std::string& floppy, std::string& disc) {
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        // The fields are split at blanks before they are unescaped; the other way round, a mount
        // point containing a blank would break into two fields.
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type))
            continue;
        // The emptiness test makes the first match win, and a later floppy does not replace it.
        if (floppy.empty() && IsFloppyDevice(Unescape(device)))
            floppy = Unescape(mountPoint);
        if (disc.empty() && (type == "iso9660" || type == "udf"))
            disc = Unescape(mountPoint);
    }
}

// Splits off the drive: "x:" with a letter, or C: when the path names none.
uint16_t SplitDrive(std::string_view dosPath, char& letter, std::string_view& rest) {
    const std::size_t colon = dosPath.find(':');
    const std::size_t separator = dosPath.find_first_of("\\/");
    // A colon counts as a drive mark only before the first separator. "GAMES\A:B" therefore goes
    // to C: whole, and its colon is left for IsValidComponent to refuse.
    if (colon == std::string_view::npos ||
        (separator != std::string_view::npos && separator < colon)) {
        letter = 'c';
        rest = dosPath;
        return 0;
    }
    if (colon != 1 || LetterIndex(dosPath[0]) < 0)
        return DosErrorCode::InvalidDrive;
    // The letter is handed on in lower case however it was typed: "D:\X" gives 'd' and the rest
    // "\X".
    letter = static_cast<char>('a' + LetterIndex(dosPath[0]));
    rest = dosPath.substr(2);
    return 0;
}

bool IsValidComponent(std::string_view component) {
    // The control character test must come first: strchr also finds the terminating null of its
    // list, and the cast keeps bytes from 0x80 up from counting as negative.
    for (char c : component)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\"*/:<>?\\|", c))
            return false;
    return true;
}

// The DOS name first (unique within the directory), then the host's own long name.
const drives::DirectoryEntry* FindEntry(const std::vector<drives::DirectoryEntry>& entries,
                                        std::string_view name) {
    // Two full passes, so that a DOS name anywhere in the list beats a host name that matches
    // earlier. The pointer returned leads into entries and is valid only until that vector
    // changes.
    for (const drives::DirectoryEntry& entry : entries)
        if (drives::EqualNoCase(entry.DosName, name))
            return &entry;
    for (const drives::DirectoryEntry& entry : entries)
        if (drives::EqualNoCase(entry.HostName, name))
            return &entry;
    return nullptr;
}

} // namespace

void SetDrive(char letter, const std::string& hostDirectory) {
    // The defaults have to be in place before the setting is stored; otherwise the first later use
    // would run ResetDrives and overwrite it.
    EnsureDrives();
    const int index = LetterIndex(letter);
    if (index < 0)
        return;
    driveDirectories[index] = Absolute(hostDirectory);
    driveOrigins[index] =
        hostDirectory.empty() ? "the program set none" : "the program's own setting";
}

std::string DriveDirectory(char letter) {
    EnsureDrives();
    const int index = LetterIndex(letter);
    return index < 0 ? std::string() : driveDirectories[index];
}

// Builds the text for error messages, such as "D: has no directory: no CD or DVD is mounted and
// KORVENA_DRIVE_D is not set".
std::string DriveDescription(char letter) {
    EnsureDrives();
    const int index = LetterIndex(letter);
    if (index < 0)
        return "there is no drive " + std::string(1, letter) + ":";
    const std::string drive = std::string(1, char('A' + index)) + ":";
    if (driveDirectories[index].empty())
        return drive + " has no directory: " + driveOrigins[index];
    return drive + " is " + driveDirectories[index] + ", from " + driveOrigins[index];
}

// Rebuilds all 26 letters, which also discards what SetDrive stored. The environment variable goes
// first for each letter, and only without one do C, A and D get their defaults.
void ResetDrives() {
    drivesReady = true;
    std::string floppy, disc;
    DefaultsFromMounts(floppy, disc);
    for (int index = 0; index < 26; ++index) {
        const std::string variable = std::string("KORVENA_DRIVE_") + char('A' + index);
        std::string& origin = driveOrigins[index];
        // Stands as the origin when the variable is set and not empty; the other cases replace it
        // through the reference.
        origin = variable;
        if (const char* value = std::getenv(variable.c_str())) {
            driveDirectories[index] = Absolute(value); // set but empty: nothing behind it
            if (!*value)
                origin = variable + " is empty";
        } else if (index == 'c' - 'a') {
            driveDirectories[index] = DefaultDriveC(origin);
        } else if (index == 'a' - 'a') {
            driveDirectories[index] = floppy;
            origin = floppy.empty() ? "no floppy is mounted and " + variable + " is not set"
                                    : "the first mounted floppy";
        } else if (index == 'd' - 'a') {
            driveDirectories[index] = disc;
            origin = disc.empty() ? "no CD or DVD is mounted and " + variable + " is not set"
                                  : "the first mounted CD or DVD";
        } else {
            // Needed on a repeated reset, when the slot may still hold an earlier directory.
            driveDirectories[index].clear();
            origin = variable + " is not set";
        }
    }
}

// Gives a host path even for names that do not exist, and an empty string when the drive part is
// invalid or the drive has no directory. driveLetter may be null; it receives 0 for an invalid
// drive.
std::string HostPathFor(std::string_view dosPath, char* driveLetter) {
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
        // "C:\A\..\B" leaves only B, and ".." with no name before it is ignored, so the names
        // cannot lead above the drive's directory. Empty names are dropped here, while
        // TranslateInDrive refuses them.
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

namespace files {

uint16_t TranslateInDrive(std::string_view dosPath, bool mustExist, DrivePath& path) {
    char letter = 0;
    std::string_view rest;
    if (const uint16_t code = SplitDrive(dosPath, letter, rest))
        return code;
    // Stored before the checks that can fail, so TranslatePath can still report the letter of a
    // drive that is not ready.
    path.Drive = letter;
    path.Root = DriveDirectory(letter);
    path.Relative.clear();
    const std::string& root = path.Root;
    struct stat rootStatus {};
    if (root.empty())
        return DosErrorCode::DriveNotReady;
    if (stat(root.c_str(), &rootStatus) != 0)
        return errno == EACCES ? DosErrorCode::AccessDenied : DosErrorCode::DriveNotReady;
    if (!S_ISDIR(rootStatus.st_mode))
        return DosErrorCode::DriveNotReady;

    // Components are taken lexically: ".." never climbs above the drive's root.
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
        rest.remove_prefix(1);
    // "C:\A\B" becomes A and B. "C:" and "C:\" leave no components and so name the root itself,
    // with an empty Relative.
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
        for (const std::string& name : resolved)
            relative += (relative.empty() ? "" : "/") + name;
        return relative;
    };
    // Walks down from the root, with resolved holding the host's own spelling of each name found
    // so far. Each name but the last must exist, even when ".." follows it.
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string_view component = components[i];
        const bool last = i + 1 == components.size();
        // A missing last name is a missing file; a missing name before it is a missing path.
        const uint16_t notFound = last ? DosErrorCode::FileNotFound : DosErrorCode::PathNotFound;
        if (component == ".")
            continue;
        if (component == "..") {
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        // Comes from doubled or trailing separators: "A\\B" and "A\" both end here.
        if (component.empty())
            return DosErrorCode::PathNotFound;
        if (!IsValidComponent(component))
            return notFound;
        // Each directory is read beneath the drive: a linked directory that leads out of it is
        // not looked into.
        const int directory = OpenBeneath(root, joined(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A failed open leaves its reason in errno, and ListDirectory is then not called.
        if (const int error = directory < 0 ? errno : drives::ListDirectory(directory, entries))
            return error == ENOENT || error == ENOTDIR ? DosErrorCode::PathNotFound
                                                       : ErrorFromErrno(error, false);
        // Copies the host's name, so "games" turns into "Games" if the directory is spelled that
        // way. An unmatched name is kept as typed only when it is last and need not exist, as for
        // a file about to be created.
        if (const drives::DirectoryEntry* entry = FindEntry(entries, component))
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

uint16_t TranslatePath(std::string_view dosPath, bool mustExist, std::string& hostPath,
                       char* driveLetter) {
    files::DrivePath path;
    const uint16_t code = files::TranslateInDrive(dosPath, mustExist, path);
    if (driveLetter && path.Drive)
        *driveLetter = path.Drive;
    // On failure hostPath keeps its old value, so callers must look at the code first.
    if (code == 0)
        hostPath = path.Host();
    return code;
}
