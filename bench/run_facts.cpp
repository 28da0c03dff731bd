// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A run's facts besides its figures.
#include "bench/run_facts.h"

#include <chrono>

#include "platform/runtime/drives/drive_detection.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/state_file.h"

#ifndef KORVENA_VERSION
#error "the build gives KORVENA_VERSION"
#endif

void PutRunFacts(HistoryEntry &entry, std::string_view program) {
    // The system clock ticks finer than a second; floor drops the fraction, so 12.9 s counts as
    // 12.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    entry.Time = TimeOfSeconds(now.time_since_epoch().count());
    entry.Program = program;
    entry.Version = KORVENA_VERSION;
    entry.Host = HostName();
}

void PutDriveFacts(HistoryEntry &entry, char letter) {
    // A letter may be any typed character, 0 included.
    entry.Letter.assign(1, letter);
    const std::string directory = DriveDirectory(letter);
    // The letter set above stays, and a new entry's Drive stays unset, which RunRecord prints as
    // "drive=none".
    if (directory.empty())
        return;
    entry.Drive = directory;
    const drives::DriveSources &sources = drives::CurrentDriveSources();
    const drives::BlockDevice medium = drives::DeviceOfDirectory(directory, sources);
    // An empty name is not stored: RunRecord goes by whether Device is set and would otherwise
    // print an empty device field.
    if (!medium.Device.empty())
        entry.Device = medium.Device;
    if (!medium.Model.empty())
        entry.Model = medium.Model;
    // Looked up from the directory, not from medium, so a drive with no block device can still get
    // its file system.
    const std::string fileSystem = drives::FileSystemOfDirectory(directory, sources);
    if (!fileSystem.empty())
        entry.FileSystem = fileSystem;
}
