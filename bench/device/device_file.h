// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests' file, korvena-device.tmp in the drive's root: made as the old tests make
// theirs (beneath the held drive, never through a link or into another file's names, watched as a
// partial file while it exists), after a look at the drive's room; switched to direct I/O where
// the file system has it; removed by identity when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/files/files.h"

namespace device {

inline constexpr std::string_view FileName = "korvena-device.tmp";

// The room a file of fileBytes needs on its drive beyond itself: the file system's own blocks for
// it, and some left for everything else.
uint64_t RoomMargin(uint64_t fileBytes);

class DeviceFile {
public:
    // Makes the empty file on the drive letter (held by the caller) for fileBytes, refused with
    // error 101 and a note saying what is missing when the drive has no room for it and the
    // margin; any other failure is the file operation's run-time error.
    DeviceFile(char letter, uint64_t fileBytes);
    // Closes and removes the file if it is still there.
    ~DeviceFile();
    DeviceFile(const DeviceFile &) = delete;
    DeviceFile &operator=(const DeviceFile &) = delete;

    int Handle() const { return file_.Handle; }
    bool Direct() const { return direct_; }
    // Buffered only: writes the file's pages back and drops them, so the pass reads the device;
    // random says whether the kernel should read ahead (not for random jobs).
    void ReadyForPass(bool random);
    // The run-time error of a failed operation ("read", "write" ...) on the file, with its names.
    [[noreturn]] void Raise(uint16_t code, const char *operation) const;
    // Closes and removes the file now; what became of it. Later calls find it Gone.
    Removal Remove();

private:
    File file_;
    bool direct_ = false;
    bool removed_ = false;
};

} // namespace device
