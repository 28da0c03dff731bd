// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The run-time error report and Halt.
#include "platform/runtime/errors/run_error.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace {
// The place in the report: a 16-bit hash of the source file as segment, the line as offset,
// so the same failing call always reports the same address.
uint16_t SegmentOf(const char *file) {
    uint32_t hash = 2166136261u;
    for (const char *p = file; *p; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    return static_cast<uint16_t>(hash ^ (hash >> 16));
}
} // namespace

std::string RunTimeError::Report() const {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.", unsigned(Code),
                  unsigned(Segment), unsigned(Offset));
    return text;
}

RunTimeError RunError(uint16_t code, std::source_location where) {
    return RunTimeError{code, SegmentOf(where.file_name()), static_cast<uint16_t>(where.line())};
}

void RaiseRunError(uint16_t code, std::source_location where) { throw RunError(code, where); }

void Halt(uint16_t code) { throw HaltRequest{code}; }

namespace {
struct DosErrorLine {
    uint16_t Code;
    std::string_view Text;
};
constexpr DosErrorLine DosErrorLines[] = {
#define DOS_ERROR_LINE(name, number, text) {number, text},
    FOR_EACH_DOS_ERROR(DOS_ERROR_LINE)
#undef DOS_ERROR_LINE
};
constexpr std::string_view UnknownDrive = "The drive";
} // namespace

std::string DosErrorText(uint16_t code, char driveLetter) {
    const auto line =
        std::find_if(std::begin(DosErrorLines), std::end(DosErrorLines),
                     [code](const DosErrorLine &entry) { return entry.Code == code; });
    if (line == std::end(DosErrorLines))
        return "Disk error";
    std::string text(line->Text);
    const bool letter =
        (driveLetter >= 'a' && driveLetter <= 'z') || (driveLetter >= 'A' && driveLetter <= 'Z');
    if ((code == DosErrorCode::DriveNotReady || code == DosErrorCode::SharingViolation) && letter)
        text.replace(0, UnknownDrive.size(),
                     std::string("Drive ") + char(driveLetter & ~0x20) + ":");
    return text;
}
