// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Files with explicit record sizes, on drive letters that name host directories. Every
// operation here runs the I/O check: a failure raises the run-time error with its DOS number.
#pragma once

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/runtime/core/run_time.h"
#include "platform/runtime/core/short_string.h"

struct File {
    ShortString<255> Name; // as assigned, in DOS form
    int Handle = -1;       // host file descriptor while open
    uint16_t RecordSize = 128;
    bool Written = false;  // something was written since it was opened
    bool ReadOnly = false; // opened read-only (read-only file or medium)
    std::string HostPath;  // resolved when opened
    char Drive = 0;        // lower-case drive letter once opened
    int Directory = -1;    // while a file Rewrite made is open: the host directory holding it
    uint64_t Device = 0;   // the host file Rewrite last made, kept after Close: its device
    uint64_t Inode = 0;    // and its inode
};

using Where = std::source_location;

void Assign(File &file, std::string_view name);
// Opens an existing file for reading and writing (read-only where the file or medium is).
void Reset(File &file, uint16_t recordSize = 128, Where where = Where::current());
// Creates a file, or empties an existing one.
void Rewrite(File &file, uint16_t recordSize = 128, Where where = Where::current());
void Seek(File &file, int32_t record, Where where = Where::current());
int32_t FileSize(File &file, Where where = Where::current());
// Reads count whole records into records; a file that ends first is error 100.
void ReadRecords(File &file, void *records, uint16_t count, Where where = Where::current());
void BlockRead(File &file, void *buffer, uint16_t count, uint16_t &result,
               Where where = Where::current());
void BlockWrite(File &file, const void *buffer, uint16_t count, uint16_t &result,
                Where where = Where::current());
void Close(File &file, Where where = Where::current());
// How many opens have dropped a file's cached pages so far (for tests of what a phase contains).
uint64_t PageDrops();
// Raises the run-time error code for an operation on file ("open", "write", ...), with the file's
// DOS name and host path in it, as the operations here do.
[[noreturn]] void RaiseFileError(uint16_t code, const File &file, const char *operation,
                                 Where where = Where::current());

namespace files {
// The DOS error number of a host errno, as every file operation here gives it; reading: the
// failure came from reading data (EIO is then a data error, else a hardware one).
uint16_t ErrorFromErrno(int hostErrno, bool reading);
} // namespace files

// Removes the file named by Assign (closed, or the host keeps it until it is).
void Erase(File &file, Where where = Where::current());

// What became of a test's partial file.
enum class Removal : uint8_t {
    Removed,
    Gone,     // its name holds nothing
    Replaced, // its name holds another file now, which stays
    Failed,
};
// Removes the file the last Rewrite of file made, found by its name but removed only while the
// name still holds that very file (its device and inode).
Removal RemoveCreatedFile(const File &file);

// The file a test is writing, open in file after Rewrite: until ForgetPartialFile, a program
// ended by a signal or by closing its window removes it first (CatchEndingSignals), as
// RemoveCreatedFile does. One file at a time. ExpectPartialFile, called before the Rewrite, closes
// the gap between making the file and watching it: an ending signal meanwhile waits until
// WatchPartialFile (which then removes the file and ends the program) or ForgetPartialFile.
void ExpectPartialFile();
void WatchPartialFile(const File &file);
void ForgetPartialFile();

// --- A test's hold on its drive ---

// A test holds its drive from its start to its end. The letter's directory is opened once, and
// every path on the letter resolves beneath that directory for as long as the hold lasts, even
// when the letter's setting, or the link it names, is pointed elsewhere meanwhile. The hold also
// locks the directory (flock), so that one test at a time runs on a drive, in this process or
// any other; the kernel drops the lock with a process that dies. A drive whose directory cannot
// be opened is not held: its files then fail as they would (drive not ready, ...).
// Returns 0, or 32 (sharing violation) when another test holds the drive.
uint16_t HoldDrive(char letter);
void ReleaseDrive(char letter);

// HoldDrive for a scope, raising its error with the drive in it.
class DriveHold {
public:
    explicit DriveHold(char letter, Where where = Where::current());
    ~DriveHold();
    DriveHold(const DriveHold &) = delete;
    DriveHold &operator=(const DriveHold &) = delete;

private:
    char letter_;
};

// Read(f, a, b, ...) reads one record into each variable, as one request.
template <typename T> void Read(File &file, T &a, Where where = Where::current()) {
    ReadRecords(file, &a, 1, where);
}
template <typename T> void Read(File &file, T &a, T &b, Where where = Where::current()) {
    T v[2];
    ReadRecords(file, v, 2, where);
    a = v[0], b = v[1];
}
template <typename T> void Read(File &file, T &a, T &b, T &c, Where where = Where::current()) {
    T v[3];
    ReadRecords(file, v, 3, where);
    a = v[0], b = v[1], c = v[2];
}
template <typename T>
void Read(File &file, T &a, T &b, T &c, T &d, Where where = Where::current()) {
    T v[4];
    ReadRecords(file, v, 4, where);
    a = v[0], b = v[1], c = v[2], d = v[3];
}

// Directory search. Attribute 32 (archive) yields regular, non-hidden files. Entries come in
// name order; a host name that does not fit 8.3 shows as a unique NAME~1.EXT alias that opens
// the same file.
constexpr uint8_t AnyFile = 0x3F;
constexpr uint8_t Archive = 0x20;
struct SearchListing; // the directory's matching entries, read once by FindFirst
struct SearchRec {
    uint8_t Attr = 0;
    int32_t Time = 0;
    int32_t Size = 0; // bytes; 2147483647 for files of 2 GiB or more
    ShortString<12> Name;
    uint32_t Next = 0;      // position of the next entry in the search
    std::string Directory;  // host directory being searched
    std::string Pattern;    // upper-cased 8.3 pattern
    uint8_t SearchAttr = 0; // the attribute the search was started with
    std::shared_ptr<const SearchListing> Listing;
};
// Each sets the search's status, RunTime.DosError.
void FindFirst(std::string_view pattern, uint8_t attribute, SearchRec &rec);
void FindNext(SearchRec &rec);

// --- Drives ---

// Maps a drive letter to a host directory (empty: nothing behind the letter).
void SetDrive(char letter, const std::string &hostDirectory);
// The host directory of a letter, or empty.
std::string DriveDirectory(char letter);
// Back to the start-up mapping: KORVENA_DRIVE_A ... _Z, then the defaults (C: beside the
// binary or, installed, in the data directory; A:, D: and E: onward found on the mounted media,
// see platform/runtime/files/drive_detection.h).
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
