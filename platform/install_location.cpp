// The installed program's C: drive in the user's data directory, made and given the intro's
// models on first start.
#include "platform/install_location.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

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

// XDG_DATA_HOME counts only as an absolute path; otherwise ~/.local/share.
fs::path DataHome(const char *xdgDataHome, const char *home) {
    if (xdgDataHome && xdgDataHome[0] == '/')
        return xdgDataHome;
    if (home && home[0] == '/')
        return fs::path(home) / ".local" / "share";
    return {};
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
    std::fprintf(stderr, "korvena: cannot prepare %s: %s\n", path.c_str(), error.message().c_str());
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

std::string InstalledDriveC(const std::string &exeDirectory, const char *xdgDataHome,
                            const char *home) {
    std::error_code error;
    if (exeDirectory.empty() || fs::exists(fs::path(exeDirectory) / "drive_c", error))
        return {};
    const fs::path models = fs::path(exeDirectory) / InstalledModelsDirectory;
    if (!fs::is_directory(models, error))
        return {};
    const fs::path dataHome = DataHome(xdgDataHome, home);
    if (dataHome.empty())
        return {};
    const fs::path drive = dataHome / "korvena" / "drive_c";
    const fs::path modelDirectory = drive / "tp" / "3dobjs";
    // A drive that cannot be made is still the place: the program then reports it not ready.
    fs::create_directories(modelDirectory, error);
    if (error)
        Complain(modelDirectory, error);
    else
        CopyMissingModels(models, modelDirectory);
    return drive.string();
}

std::string InstalledDriveC() {
    const char *home = std::getenv("HOME");
    const std::string passwordHome = home ? std::string() : PasswordHome();
    return InstalledDriveC(ExeDirectory(), std::getenv("XDG_DATA_HOME"),
                           home ? home : passwordHome.c_str());
}
