// The record of a run: the device, the test, the four rows with their figures and the drive's
// host directory, on one line that a user can keep or compare from a terminal.
#include "bench/run_record.h"

#include <cstdint>
#include <cstdio>

#include "platform/dos.h"
#include "platform/files.h"
#include "shell/app_state.h"

namespace {

// The results door's row labels, by device.
struct RecordLabels {
    std::string_view Device;
    std::string_view Rows[4];
};

constexpr RecordLabels Labels[] = {
    {"HDD", {"64K Seq.R", "32K SeqR", "64K Write", "Rand. Read"}},
    {"FDD", {"1K Seq.Read", "NO test", "1K Seq.Write", "Rand. Read"}},
    {"CD", {"Seq.Read", "No test", "No test", "Rand. Read"}},
};
constexpr RecordLabels NoDeviceLabels{"", {"Row 1", "Row 2", "Row 3", "Row 4"}};

const RecordLabels &LabelsFor(std::string_view device) {
    for (const RecordLabels &labels : Labels)
        if (labels.Device == device)
            return labels;
    return NoDeviceLabels;
}

// The drive a device's tests work on, as the setup door stored it (any character).
bool DriveOf(std::string_view device, char &letter) {
    if (device == "FDD")
        letter = 'a';
    else if (device == "HDD")
        letter = App.HddLetter;
    else if (device == "CD")
        letter = App.CdLetter;
    else
        return false;
    return true;
}

// Control characters, DEL and backslashes as \ooo: a path or a typed letter cannot break the
// line or fake a field.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Figure(int32_t figure) { return figure == 0 ? "not tested" : Str(figure); }

} // namespace

std::string RunRecord(std::string_view testName, std::string_view device) {
    const RecordLabels &labels = LabelsFor(device);
    const int32_t figures[4] = {App.SeqResults[1], App.SeqResults[2], App.SeqResults[3],
                                App.RandResult};
    std::string line = "korvena: " + Escaped(device) + " " + Escaped(testName);
    char letter = 0;
    const bool hasDrive = DriveOf(device, letter);
    if (hasDrive)
        line += " " + Escaped(std::string_view(&letter, 1)) + ":";
    for (int row = 0; row < 4; ++row)
        line += " | " + std::string(labels.Rows[row]) + "=" + Figure(figures[row]);
    const std::string directory = hasDrive ? DriveDirectory(letter) : std::string();
    line += " | drive=" + (directory.empty() ? std::string("none") : Escaped(directory));
    return line;
}

void WriteRunRecord(std::string_view testName, std::string_view device) {
    const std::string line = RunRecord(testName, device) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
