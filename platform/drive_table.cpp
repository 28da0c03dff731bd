// Minimal drive table until the drive detection gives its own: each letter that has a directory
// today, with that directory.
#include "platform/drive_table.h"

#include <cstdio>
#include <string>

#include "platform/files.h"

int PrintDriveTable() {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string directory = DriveDirectory(letter);
        if (!directory.empty())
            std::printf("%c:  %s\n", char(letter - 'a' + 'A'), directory.c_str());
    }
    return 0;
}
