// The run-time error report and the program's end: "Runtime error NNN at SSSS:OOOO." and Halt.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

// DOS and run-time error numbers the program meets.
namespace DosErrorCode {
constexpr uint16_t FileNotFound = 2;
constexpr uint16_t PathNotFound = 3;
constexpr uint16_t TooManyOpenFiles = 4;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t InvalidDrive = 15;
constexpr uint16_t NoMoreFiles = 18;
constexpr uint16_t DiskReadError = 100; // read past end of file
constexpr uint16_t DiskWriteError = 101;
constexpr uint16_t FileNotAssigned = 102;
constexpr uint16_t FileNotOpen = 103;
constexpr uint16_t WriteProtected = 150;
constexpr uint16_t DriveNotReady = 152;
constexpr uint16_t DataError = 154;  // CRC error in data
constexpr uint16_t SeekError = 156;
constexpr uint16_t SectorNotFound = 158;
constexpr uint16_t WriteFault = 160;
constexpr uint16_t ReadFault = 161;
constexpr uint16_t HardwareFailure = 162;
constexpr uint16_t DivisionByZero = 200;
constexpr uint16_t RangeCheck = 201;
constexpr uint16_t HeapOverflow = 203;
constexpr uint16_t FloatingPointOverflow = 205;
constexpr uint16_t InvalidFloatingPointOperation = 207;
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
