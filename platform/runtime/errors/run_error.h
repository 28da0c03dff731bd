// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The run-time error report and the program's end: "Runtime error NNN at SSSS:OOOO." and Halt.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

// The DOS and run-time error numbers the program meets, each once: ROW(name, number, text), the
// text being the plain line a user reads for it. DriveNotReady's and SharingViolation's texts name
// the drive when the letter is known ("Drive A: is not ready").
#define FOR_EACH_DOS_ERROR(ROW)                                                                    \
    ROW(FileNotFound, 2, "File not found")                                                         \
    ROW(PathNotFound, 3, "Path not found")                                                         \
    ROW(TooManyOpenFiles, 4, "Too many open files")                                                \
    ROW(AccessDenied, 5, "Access denied")                                                          \
    ROW(InvalidDrive, 15, "Invalid drive")                                                         \
    ROW(NoMoreFiles, 18, "No more files")                                                          \
    ROW(SharingViolation, 32, "The drive is in use by another Korvena test")                       \
    ROW(DiskReadError, 100, "Read past end of file")                                               \
    ROW(DiskWriteError, 101, "Disk full")                                                          \
    ROW(FileNotAssigned, 102, "File not assigned")                                                 \
    ROW(FileNotOpen, 103, "File not open")                                                         \
    ROW(WriteProtected, 150, "Disk is write-protected")                                            \
    ROW(DriveNotReady, 152, "The drive is not ready")                                              \
    ROW(DataError, 154, "Data error on the disk")                                                  \
    ROW(SeekError, 156, "Seek error")                                                              \
    ROW(SectorNotFound, 158, "Sector not found")                                                   \
    ROW(WriteFault, 160, "Write fault")                                                            \
    ROW(ReadFault, 161, "Read fault")                                                              \
    ROW(HardwareFailure, 162, "Hardware failure")                                                  \
    ROW(DivisionByZero, 200, "Division by zero")                                                   \
    ROW(RangeCheck, 201, "Range check error")                                                      \
    ROW(HeapOverflow, 203, "Not enough memory")                                                    \
    ROW(InvalidPointerOperation, 204, "Invalid pointer operation")                                 \
    ROW(FloatingPointOverflow, 205, "Floating point overflow")                                     \
    ROW(InvalidFloatingPointOperation, 207, "Invalid floating point operation")

namespace DosErrorCode {
#define DOS_ERROR_CODE(name, number, text) constexpr uint16_t name = number;
FOR_EACH_DOS_ERROR(DOS_ERROR_CODE)
#undef DOS_ERROR_CODE
} // namespace DosErrorCode

// A run-time error on its way to the report. Thrown by RaiseRunError; the program's top level
// prints Report() and ends with Code, and a disk test catches it to show the error panel.
struct RunTimeError {
    uint16_t Code;
    uint16_t Segment; // the failing place, made from the calling source file
    uint16_t Offset;  // and its line
    // For a failed file operation, the file: the name the program gave it, its drive letter (0
    // for none), the host path the name leads to (empty when the drive has no directory) and
    // what was being done ("open", "read", ...); empty for any other error.
    std::string DosPath = {};
    char Drive = 0;
    std::string HostPath = {};
    const char *Operation = nullptr;
    std::string Note = {}; // what the program did about it on the way, for the error panel
    // "Runtime error NNN at SSSS:OOOO." (no line end)
    std::string Report() const;
};

// The error RaiseRunError throws, for a caller that adds the file before throwing it.
RunTimeError RunError(uint16_t code, std::source_location where);

// Halt(code) unwinds to the program's top level, which ends the process with Code.
struct HaltRequest {
    uint16_t Code;
};

[[noreturn]] void RaiseRunError(uint16_t code,
                                std::source_location where = std::source_location::current());

// The I/O check: raises the run-time error unless code is 0.
inline void IoCheck(uint16_t code, std::source_location where = std::source_location::current()) {
    if (code != 0)
        RaiseRunError(code, where);
}

[[noreturn]] void Halt(uint16_t code);

// A plain line for an error number: "File not found", "Access denied", "Disk full", ...
// driveLetter names the drive for "Drive A: is not ready" (0 when unknown).
std::string DosErrorText(uint16_t code, char driveLetter = 0);
