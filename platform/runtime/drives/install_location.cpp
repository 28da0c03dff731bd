// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The installed program's C: drive in the user's data directory, made and given the intro's
// models on first start.
#include "platform/runtime/drives/install_location.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

#include "platform/runtime/errors/printable.h"
#include "platform/runtime/options/program_name.h"

namespace fs = std::filesystem;

namespace {

std::string ExeDirectory() {
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    const std::string path(exe, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/'));
}

bool Absolute(const char *path) { return path && path[0] == '/'; }

// A setting's value as the user would type it back.
std::string Shown(const char *name, const char *value) {
    if (!value)
        return std::string(name) + " is not set";
    if (!*value)
        return std::string(name) + " is empty";
    return std::string(name) + "=" + value + " is not an absolute path";
}

// Whether a file, or a directory with anything in it, lies at path: the build tree's drive. An
// empty directory there is a leftover, no drive.
bool HoldsAnything(const fs::path &path) {
    std::error_code error;
    if (!fs::is_directory(path, error))
        return fs::exists(path, error);
    return !fs::is_empty(path, error) || error;
}

// The account's home directory when HOME is unset.
std::string PasswordHome() {
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

void Complain(const fs::path &path, const std::error_code &error) {
    std::fprintf(stderr, "%s: cannot prepare %s: %s\n", ProgramName(),
                 Printable(path.string()).c_str(), error.message().c_str());
}

// Copies each model the drive lacks, through a temporary name, so that an interrupted first
// start never leaves half a model; models already there (perhaps the user's own) stay.
void CopyMissingModels(const fs::path &models, const fs::path &target) {
    std::error_code listing;
    for (const fs::directory_entry &entry : fs::directory_iterator(models, listing)) {
        std::error_code error;
        const fs::path destination = target / entry.path().filename();
        if (!entry.is_regular_file(error) || fs::exists(destination, error))
            continue;
        const fs::path partial = destination.string() + ".partial";
        fs::copy_file(entry.path(), partial, fs::copy_options::overwrite_existing, error);
        if (!error)
            fs::rename(partial, destination, error);
        if (error) {
            Complain(destination, error);
            fs::remove(partial, error);
        }
    }
    if (listing)
        Complain(models, listing);
}

} // namespace

InstalledDrive FindInstalledDriveC(const std::string &exeDirectory, const char *xdgDataHome,
                                   const char *home) {
    InstalledDrive found;
    std::error_code error;
    if (exeDirectory.empty() || HoldsAnything(fs::path(exeDirectory) / "drive_c"))
        return found;
    const fs::path models = fs::path(exeDirectory) / InstalledModelsDirectory;
    if (!fs::is_directory(models, error))
        return found;
    found.Installed = true;

    // The XDG rule: an unset or empty XDG_DATA_HOME means ~/.local/share; a relative one is
    // invalid and ignored, which the user should hear of.
    const bool xdgIgnored = xdgDataHome && *xdgDataHome && !Absolute(xdgDataHome);
    fs::path dataHome;
    if (Absolute(xdgDataHome)) {
        dataHome = xdgDataHome;
        found.Setting = "the default data directory (XDG_DATA_HOME)";
    } else if (Absolute(home)) {
        dataHome = fs::path(home) / ".local" / "share";
        found.Setting = "the default data directory (HOME)";
        if (xdgIgnored)
            std::fprintf(stderr, "%s: %s and is ignored; drive C: goes under HOME instead\n",
                         ProgramName(), Printable(Shown("XDG_DATA_HOME", xdgDataHome)).c_str());
    } else {
        found.Setting = Shown("HOME", home) +
                        (xdgIgnored ? " and " + Shown("XDG_DATA_HOME", xdgDataHome) : "") +
                        "; set HOME to your home directory, or XDG_DATA_HOME or KORVENA_DRIVE_C "
                        "to an absolute path";
        std::fprintf(stderr, "%s: drive C: has no data directory: %s\n", ProgramName(),
                     Printable(found.Setting).c_str());
        return found;
    }
    const fs::path drive = dataHome / "korvena" / "drive_c";
    const fs::path modelDirectory = drive / "tp" / "3dobjs";
    // A drive that cannot be made is still the place: the program then reports it not ready.
    fs::create_directories(modelDirectory, error);
    if (error)
        Complain(modelDirectory, error);
    else
        CopyMissingModels(models, modelDirectory);
    found.Directory = drive.string();
    return found;
}

InstalledDrive FindInstalledDriveC() {
    const char *home = std::getenv("HOME");
    const std::string passwordHome = home ? std::string() : PasswordHome();
    if (!home && !passwordHome.empty())
        home = passwordHome.c_str();
    return FindInstalledDriveC(ExeDirectory(), std::getenv("XDG_DATA_HOME"), home);
}
