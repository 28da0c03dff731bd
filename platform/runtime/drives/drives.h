// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Drive letters naming host directories, and DOS paths translated into them: the letters that
// settings (KORVENA_DRIVE_X) or the program set, and those found on the mounted media.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/drives/drive_detection.h"
#include "platform/runtime/drives/files_beneath.h"

// Maps a drive letter to a host directory (empty: nothing behind the letter).
void SetDrive(char letter, const std::string &hostDirectory);
// The host directory of a letter, or empty.
std::string DriveDirectory(char letter);
// Back to the start-up mapping: KORVENA_DRIVE_A ... _Z, then the defaults (C: beside the
// binary or, installed, in the data directory; A:, D: and E: onward found on the mounted media,
// see drive_detection.h).
void ResetDrives();
// A letter's directory and what chose it, or why it has none, for messages:
// "C: is /home/me/drive, from KORVENA_DRIVE_C", "A: has no directory: no floppy is mounted ...".
std::string DriveDescription(char letter);
// The host path that a DOS path names: as TranslatePath finds it, else (a path that leads nowhere
// yet) the drive's directory and the names as written. Empty when the drive has no directory;
// driveLetter, when given, receives the path's lower-case letter (0 for none).
std::string HostPathFor(std::string_view dosPath, char *driveLetter = nullptr);

// Translates a DOS path to its host path inside its drive's directory, matching names
// case-insensitively and short aliases to their files. Returns 0 or a DOS error number.
// mustExist: the last component must exist (else 2); its directory must exist in any case (3).
// A path without a drive letter is on C:; '/' separates like '\'; ".." stops at the drive's root.
// 15 for a drive that is not a letter, 152 for a letter with no (or a vanished) directory.
uint16_t TranslatePath(std::string_view dosPath, bool mustExist, std::string &hostPath,
                       char *driveLetter = nullptr);

namespace files {

// A drive letter's place in a table of 26: 0 for a or A, 25 for z or Z; -1 for anything else.
int LetterIndex(char letter);

// TranslatePath, giving the parts.
uint16_t TranslateInDrive(std::string_view dosPath, bool mustExist, DrivePath &path);

// The directory a test holds for the letter, and the host path it had when the hold began; null
// when no test holds the letter.
std::shared_ptr<const OpenDirectory> HeldDirectory(char letter, std::string &root);

// Makes directory (opened at root) the one that every path on the letter resolves beneath, for
// HoldDrive; null ends that, for ReleaseDrive.
void SetHeldDirectory(char letter, std::shared_ptr<const OpenDirectory> directory,
                      std::string root);

} // namespace files

namespace drives {

// The found letters, worked out again from the system's devices now; letters set by a setting or
// by the program never change. A table that cannot be read keeps the letters found before.
void FindDrivesAgain();
// Reads the facts from these copies from now on (tests); empty names the system's own again.
void UseDriveSources(const DriveSources &sources);
const DriveSources &CurrentDriveSources();

// The setting that names a letter's directory: "KORVENA_DRIVE_C" for 'c' or 'C'.
std::string LetterSetting(char letter);

// What chose a letter's directory.
enum class LetterChoice { None, Setting, Program, ProgramDrive, Found };
LetterChoice ChoiceOf(char letter);
// The letters found by the last scan, and why the last scan found nothing (empty when it read).
const std::vector<FoundDrive> &FoundDrives();
const std::string &ScanProblem();

} // namespace drives
