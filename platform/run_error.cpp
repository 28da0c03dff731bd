// The run-time error report and Halt.
#include "platform/run_error.h"

#include <cstdio>

namespace {
// The place in the report: a 16-bit hash of the source file as segment, the line as offset,
// so the same failing call always reports the same address.
uint16_t SegmentOf(const char* file) {
    // FNV-1a over the bytes of the path exactly as given, so the same source file under another
    // path spelling yields another segment.
    uint32_t hash = 2166136261u;
    for (const char* p = file; *p; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    // Folds the high half into the low one, so all 32 bits of the hash affect the 16 that are
    // kept.
    return static_cast<uint16_t>(hash ^ (hash >> 16));
}
} // namespace

std::string RunTimeError::Report() const {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.", unsigned(Code),
                  unsigned(Segment), unsigned(Offset));
    return text;
}

void RaiseRunError(uint16_t code, std::source_location where) {
    throw RunTimeError{code, SegmentOf(where.file_name()), static_cast<uint16_t>(where.line()), {}};
}

// HaltRequest is unrelated to RunTimeError, so a handler that catches run-time errors lets a Halt
// pass through.
void Halt(uint16_t code) { throw HaltRequest{code}; }

std::string DosErrorText(uint16_t code, char driveLetter) {
    using namespace DosErrorCode;
    const bool letter =
        (driveLetter >= 'a' && driveLetter <= 'z') || (driveLetter >= 'A' && driveLetter <= 'Z');
    // Clearing bit 0x20 turns 'a' (0x61) into 'A' (0x41); this holds only for letters, hence the
    // test before it.
    const std::string drive =
        letter ? std::string("Drive ") + char(driveLetter & ~0x20) + ":" : "The drive";
    switch (code) {
    case FileNotFound:
        return "File not found";
    case PathNotFound:
        return "Path not found";
    case TooManyOpenFiles:
        return "Too many open files";
    case AccessDenied:
        return "Access denied";
    case InvalidDrive:
        return "Invalid drive";
    case NoMoreFiles:
        return "No more files";
    case DiskReadError:
        return "Read past end of file";
    case DiskWriteError:
        return "Disk full";
    case FileNotAssigned:
        return "File not assigned";
    case FileNotOpen:
        return "File not open";
    case WriteProtected:
        return "Disk is write-protected";
    case DriveNotReady:
        return drive + " is not ready";
    case DataError:
        return "Data error on the disk";
    case SeekError:
        return "Seek error";
    case SectorNotFound:
        return "Sector not found";
    case WriteFault:
        return "Write fault";
    case ReadFault:
        return "Read fault";
    case HardwareFailure:
        return "Hardware failure";
    case DivisionByZero:
        return "Division by zero";
    case RangeCheck:
        return "Range check error";
    case HeapOverflow:
        return "Not enough memory";
    // DosErrorCode has no name for this number.
    case 204:
        return "Invalid pointer operation";
    case FloatingPointOverflow:
        return "Floating point overflow";
    case InvalidFloatingPointOperation:
        return "Invalid floating point operation";
    // Any code without a case ends here, 0 included.
    default:
        return "Disk error";
    }
}
