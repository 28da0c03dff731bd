// Where an installed Korvena keeps its C: drive: under the user's data directory, not beside the
// binary, which an installed prefix does not let the user write.
#pragma once

#include <string>

// The installed layout: the intro's models in <prefix>/share/korvena/models beside <prefix>/bin.
constexpr const char *InstalledModelsDirectory = "../share/korvena/models";

// For a binary that runs from an installed prefix (<exe dir>/../share/korvena/models exists and
// <exe dir>/drive_c does not): $XDG_DATA_HOME/korvena/drive_c, by default
// ~/.local/share/korvena/drive_c, created on first start with the models copied into tp/3dobjs.
// Empty for any other binary (the build tree's keeps drive_c beside it).
std::string InstalledDriveC();

// The same for a given binary directory and environment values (null when unset).
std::string InstalledDriveC(const std::string &exeDirectory, const char *xdgDataHome,
                            const char *home);
