// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Files with explicit record sizes, on drive letters that name host directories. Every
// operation here runs the I/O check: a failure raises the run-time error with its DOS number.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/runtime/core/short_string.h"
#include "platform/runtime/drives/files_beneath.h"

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

// Removes the file named by Assign (closed, or the host keeps it until it is).
void Erase(File &file, Where where = Where::current());

// Removes the file the last Rewrite of file made, found by its name but removed only while the
// name still holds that very file (its device and inode).
Removal RemoveCreatedFile(const File &file);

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
