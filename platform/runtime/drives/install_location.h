// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where an installed Korvena keeps its C: drive: under the user's data directory, not beside the
// binary, which an installed prefix does not let the user write.
#pragma once

#include <string>

// The installed layout: the intro's models in <prefix>/share/korvena/models beside <prefix>/bin.
constexpr const char *InstalledModelsDirectory = "../share/korvena/models";

struct InstalledDrive {
    // The binary runs from an installed prefix: <exe dir>/../share/korvena/models exists and no
    // drive_c with anything in it lies beside the binary (the build tree's does; an empty one is a
    // leftover). An installed binary never gets a drive beside it.
    bool Installed = false;
    // $XDG_DATA_HOME/korvena/drive_c, by default ~/.local/share/korvena/drive_c, created with the
    // models copied into tp/3dobjs; empty when neither setting gives an absolute directory.
    std::string Directory;
    // What chose the directory ("the default data directory (HOME)"), or why there is none and
    // which setting mends it.
    std::string Setting;
};

// For the running binary and the environment. A HOME or XDG_DATA_HOME that cannot be used is
// reported on stderr in plain words.
InstalledDrive FindInstalledDriveC();

// The same for a given binary directory and environment values (null when unset). home is the
// account's home directory when HOME is unset.
InstalledDrive FindInstalledDriveC(const std::string &exeDirectory, const char *xdgDataHome,
                                   const char *home);
