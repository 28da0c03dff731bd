// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fuzz target: the history's lines both ways. The first byte chooses:
//   even: the rest is a history file: every line is an entry or a warning, never both, never
//         neither, nothing ends the reading, an entry's line is kept as the file has it and reads
//         as the entry again, and an entry read back writes a line that reads back as the same
//         entry;
//   odd:  the rest makes an entry (texts with any bytes, figures, marks, seconds, an error): its
//         line is one line that reads back as the entry, and its run record is one line whose
//         fields are exactly its own, whatever the texts hold.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "bench/history.h"
#include "bench/run_record.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Require;

// Reads the input from the front; past its end every value is 0 or empty.
struct Bytes {
    const uint8_t *Data;
    std::size_t Size;

    uint8_t Byte() {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
    uint64_t Word() {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | Byte();
        return value;
    }
    std::string Text() {
        const std::size_t length = std::min<std::size_t>(Byte(), Size);
        std::string text(reinterpret_cast<const char *>(Data), length);
        Data += length;
        Size -= length;
        return text;
    }
    std::optional<std::string> MaybeText() {
        if (Byte() & 1)
            return std::nullopt;
        return Text();
    }
};

// The entry as a line makes it: no time that JSON cannot hold, no error text without an error.
HistoryEntry AsWritten(HistoryEntry entry) {
    for (HistoryFigure &figure : entry.Figures)
        if (figure.Seconds && !std::isfinite(*figure.Seconds))
            figure.Seconds.reset();
    if (entry.Error == 0)
        entry.ErrorText.clear();
    return entry;
}

void CheckRoundTrip(const HistoryEntry &entry) {
    const std::string line = HistoryLine(entry);
    Require(line.find('\n') == std::string::npos, "a history line holds a newline");
    std::string why;
    const std::optional<HistoryEntry> back = ParseHistoryLine(line, why);
    Require(back.has_value(), "a written line does not read back");
    Require(*back == AsWritten(entry), "a written line reads back as another entry");
    Require(HistoryLine(*back) == line, "the entry read back writes another line");
}

std::size_t Count(const std::string &text, char c) {
    return std::size_t(std::count(text.begin(), text.end(), c));
}

void CheckRecord(const HistoryEntry &entry) {
    const std::string record = RunRecord(entry);
    Require(record.find('\n') == std::string::npos && record.find('\r') == std::string::npos,
            "a run record breaks its line");
    // The rows, drive, [error,] [device, model,] time, version: each one '|' before it and one
    // '=' in it; no value adds either.
    const std::size_t fields =
        entry.Figures.size() + 3 + (entry.Error != 0 ? 1 : 0) + (entry.Device ? 2 : 0);
    Require(Count(record, '|') == fields, "a value in the record fakes a separator");
    Require(Count(record, '=') == fields, "a value in the record fakes a field");
    Require(record.rfind("korvena: ", 0) == 0, "the record lost its head");
}

void CheckFile(Bytes in) {
    static const std::filesystem::path file =
        fuzz::ScratchDirectory("korvena-fuzz-history") / "runs.jsonl";
    const std::string text(reinterpret_cast<const char *>(in.Data), in.Size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    std::size_t lines = Count(text, '\n');
    if (!text.empty() && text.back() != '\n')
        ++lines; // the last line, cut short
    const HistoryReading reading = ReadHistory(file.string());
    Require(reading.Error.empty(), "a file that is there could not be read");
    Require(reading.Entries.size() + reading.Warnings.size() == lines,
            "a line is neither an entry nor a warning");
    Require(reading.Lines.size() == reading.Entries.size(), "an entry without its line");
    for (std::size_t i = 0; i < reading.Entries.size(); ++i) {
        const HistoryEntry &entry = reading.Entries[i];
        Require(text.find(reading.Lines[i]) != std::string::npos, "a line not as the file has it");
        std::string why;
        Require(ParseHistoryLine(reading.Lines[i], why) == entry, "a line kept reads otherwise");
        Require(entry.Figures.size() <= MostValuesInALine, "an entry of too many figures");
        CheckRoundTrip(entry);
        CheckRecord(entry);
    }
    std::ifstream again(file, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), {});
    Require(after == text, "reading changed the file");
}

void CheckEntry(Bytes in) {
    HistoryEntry entry;
    entry.Time = in.Text();
    entry.Program = in.Text();
    entry.Version = in.Text();
    entry.Host = in.Text();
    entry.Test = in.Text();
    entry.Kind = in.Text();
    entry.Letter = in.Text();
    entry.Drive = in.MaybeText();
    entry.Device = in.MaybeText();
    entry.Model = in.MaybeText();
    entry.FileSystem = in.MaybeText();
    if (in.Byte() & 1)
        entry.FileBytes = int64_t(in.Word());
    const int figures = in.Byte() % 6;
    for (int i = 0; i < figures; ++i) {
        HistoryFigure figure;
        figure.Label = in.Text();
        const uint8_t flags = in.Byte();
        figure.Mark = static_cast<FigureMark>(flags % 5);
        if (flags & 8)
            figure.BytesPerSecond = int64_t(in.Word());
        if (flags & 16) {
            const uint64_t bits = in.Word();
            double seconds;
            std::memcpy(&seconds, &bits, sizeof seconds);
            figure.Seconds = seconds;
        }
        entry.Figures.push_back(std::move(figure));
    }
    entry.Error = uint16_t(in.Byte() << 8 | in.Byte());
    entry.ErrorText = in.Text();
    CheckRoundTrip(entry);
    CheckRecord(entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    Bytes in{data, size};
    if (in.Byte() % 2 == 0)
        CheckFile(in);
    else
        CheckEntry(in);
    return 0;
}
