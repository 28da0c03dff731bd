// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history of runs: the entry of a run from the application state, its JSON line and back
// (through nlohmann-json, never by hand), and the file appended to with one write per line.
#include "bench/history.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "platform/runtime/descriptor.h"
#include "platform/runtime/drive_detection.h"
#include "platform/runtime/files.h"
#include "platform/runtime/settings.h"

#ifndef KORVENA_VERSION
#error "the build gives KORVENA_VERSION"
#endif

namespace {

using Json = nlohmann::ordered_json; // the keys stay in the order they are written

constexpr std::string_view UnknownDeviceRows[4] = {"Row 1", "Row 2", "Row 3", "Row 4"};

bool appendWarned = false; // one warning per program run

struct MarkWord {
    FigureMark Mark;
    std::string_view Name;
};
constexpr MarkWord MarkWords[] = {{FigureMark::Measured, "measured"},
                                  {FigureMark::NotTested, "not tested"},
                                  {FigureMark::Failed, "failed"},
                                  {FigureMark::Stopped, "stopped"},
                                  {FigureMark::Disturbed, "disturbed"}};

// The length of the well-formed UTF-8 sequence at text[at], 0 when there is none (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else
        return 0;
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

// The text with U+FFFD for each byte that is not part of well-formed UTF-8; whether it had one.
bool MadeUtf8(std::string_view text, std::string &out) {
    out.clear();
    bool replaced = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            replaced = true;
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return replaced;
}

std::string Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]), low = value(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

// A text under its key, and beside it NAME_bytes with all its bytes when it is not UTF-8.
void PutText(Json &object, const std::string &key, std::string_view text) {
    std::string valid;
    const bool replaced = MadeUtf8(text, valid);
    object[key] = valid;
    if (replaced)
        object[key + "_bytes"] = Hex(text);
}

void PutOptionalText(Json &object, const std::string &key, const std::optional<std::string> &text) {
    if (text)
        PutText(object, key, *text);
    else
        object[key] = nullptr;
}

// A number that JSON can hold: an infinite or undefined time is no time.
Json Seconds(const std::optional<double> &seconds) {
    if (!seconds || !std::isfinite(*seconds))
        return nullptr;
    return *seconds;
}

// What a reader takes from an object; the first fault is kept in Why and ends the reading.
struct Reader {
    std::string Why;

    bool Fail(const std::string &why) {
        if (Why.empty())
            Why = why;
        return false;
    }

    // A text: the key's string, or NAME_bytes's bytes when it is there. nullable admits null.
    bool Text(const Json &object, const std::string &key, std::optional<std::string> &out,
              bool nullable, const std::string &where = "") {
        const auto found = object.find(key);
        if (found == object.end()) {
            if (nullable) {
                out.reset();
                return true;
            }
            return Fail("no \"" + where + key + "\"");
        }
        if (found->is_null() && nullable) {
            out.reset();
            return true;
        }
        if (!found->is_string())
            return Fail("\"" + where + key + "\" is not a text");
        out = found->get<std::string>();
        const auto bytes = object.find(key + "_bytes");
        if (bytes != object.end()) {
            std::optional<std::string> raw;
            if (bytes->is_string())
                raw = FromHex(bytes->get_ref<const std::string &>());
            if (!raw)
                return Fail("\"" + where + key + "_bytes\" is not hexadecimal bytes");
            out = *raw;
        }
        return true;
    }

    bool Text(const Json &object, const std::string &key, std::string &out,
              const std::string &where = "") {
        std::optional<std::string> text;
        if (!Text(object, key, text, false, where))
            return false;
        out = *text;
        return true;
    }

    bool Integer(const Json &object, const std::string &key, std::optional<int64_t> &out,
                 const std::string &where = "") {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) {
            out.reset();
            return true;
        }
        if (found->is_number_unsigned()) {
            if (found->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
                return Fail("\"" + where + key + "\" is too large");
            out = int64_t(found->get<uint64_t>());
            return true;
        }
        if (!found->is_number_integer())
            return Fail("\"" + where + key + "\" is not a whole number");
        out = found->get<int64_t>();
        return true;
    }

    bool Number(const Json &object, const std::string &key, std::optional<double> &out,
                const std::string &where = "") {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) {
            out.reset();
            return true;
        }
        if (!found->is_number())
            return Fail("\"" + where + key + "\" is not a number");
        out = found->get<double>();
        return true;
    }
};

bool ReadFigure(Reader &reader, const Json &figure, std::size_t index, HistoryFigure &out) {
    const std::string where = "figures[" + std::to_string(index) + "].";
    if (!figure.is_object())
        return reader.Fail("\"figures[" + std::to_string(index) + "]\" is not an object");
    std::string mark;
    if (!reader.Text(figure, "label", out.Label, where) ||
        !reader.Integer(figure, "bytes_per_second", out.BytesPerSecond, where) ||
        !reader.Text(figure, "mark", mark, where) ||
        !reader.Number(figure, "seconds", out.Seconds, where))
        return false;
    const std::optional<FigureMark> known = MarkOfName(mark);
    if (!known)
        return reader.Fail("\"" + where + "mark\" is not a mark");
    out.Mark = *known;
    return true;
}

bool ReadEntry(Reader &reader, const Json &object, HistoryEntry &entry) {
    if (!object.is_object())
        return reader.Fail("not an object");
    if (!reader.Text(object, "time", entry.Time) ||
        !reader.Text(object, "program", entry.Program) ||
        !reader.Text(object, "version", entry.Version) ||
        !reader.Text(object, "host", entry.Host) || !reader.Text(object, "test", entry.Test) ||
        !reader.Text(object, "kind", entry.Kind) || !reader.Text(object, "letter", entry.Letter) ||
        !reader.Text(object, "drive", entry.Drive, true) ||
        !reader.Text(object, "device", entry.Device, true) ||
        !reader.Text(object, "model", entry.Model, true) ||
        !reader.Text(object, "file_system", entry.FileSystem, true) ||
        !reader.Integer(object, "file_bytes", entry.FileBytes))
        return false;
    const auto figures = object.find("figures");
    if (figures == object.end() || !figures->is_array())
        return reader.Fail("\"figures\" is not a list");
    for (std::size_t i = 0; i < figures->size(); ++i) {
        HistoryFigure figure;
        if (!ReadFigure(reader, (*figures)[i], i, figure))
            return false;
        entry.Figures.push_back(std::move(figure));
    }
    const auto error = object.find("error");
    if (error == object.end() || error->is_null())
        return true;
    if (!error->is_object())
        return reader.Fail("\"error\" is neither null nor an object");
    std::optional<int64_t> number;
    if (!reader.Integer(*error, "number", number, "error.") ||
        !reader.Text(*error, "text", entry.ErrorText, "error."))
        return false;
    if (!number || *number < 1 || *number > 65535)
        return reader.Fail("\"error.number\" is not an error number");
    entry.Error = uint16_t(*number);
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysOfDate(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + int64_t(dayOfEra) - 719468;
}

bool LeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The row of a device that has no test: the door labels it "No test", and it never has a figure.
bool RowHasNoTest(std::string_view label) { return label == "No test" || label == "NO test"; }

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

// Makes the directories of path that are missing, each readable by its owner only.
bool MakeDirectories(const std::string &path, int &error) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

void WarnOnce(std::string_view program, const std::string &path, const std::string &why) {
    if (appendWarned)
        return;
    appendWarned = true;
    std::fprintf(stderr, "%.*s: cannot add the run to the history %s (%s); the run goes on\n",
                 int(program.size()), program.data(), path.c_str(), why.c_str());
}

} // namespace

std::string_view MarkName(FigureMark mark) {
    for (const MarkWord &word : MarkWords)
        if (word.Mark == mark)
            return word.Name;
    return "not tested";
}

std::optional<FigureMark> MarkOfName(std::string_view name) {
    for (const MarkWord &word : MarkWords)
        if (word.Name == name)
            return word.Mark;
    return std::nullopt;
}

std::string TimeOfSeconds(int64_t seconds) {
    const auto moment = std::time_t(seconds);
    std::tm parts{};
    char text[64] = {};
    if (!gmtime_r(&moment, &parts) ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0)
        return "";
    return text;
}

HistoryEntry EntryOfRun(std::string_view testName, std::string_view device, uint16_t error,
                        std::string_view errorText, std::string_view program) {
    HistoryEntry entry;
    entry.Time = TimeOfSeconds(std::time(nullptr));
    entry.Program = program;
    entry.Version = KORVENA_VERSION;
    entry.Host = HostName();
    entry.Test = device;
    entry.Kind = testName;
    const std::string_view *labels = ResultLabels(device);
    // A device's letter may be any typed character, 0 included; only another mode has no drive.
    if (labels) {
        const char letter = DeviceDrive(device);
        entry.Letter.assign(1, letter);
        const std::string directory = DriveDirectory(letter);
        if (!directory.empty()) {
            entry.Drive = directory;
            const drives::DriveSources &sources = drives::CurrentDriveSources();
            const drives::BlockDevice medium = drives::DeviceOfDirectory(directory, sources);
            if (!medium.Device.empty())
                entry.Device = medium.Device;
            if (!medium.Model.empty())
                entry.Model = medium.Model;
            const std::string fileSystem = drives::FileSystemOfDirectory(directory, sources);
            if (!fileSystem.empty())
                entry.FileSystem = fileSystem;
        }
    }
    if (const BenchTest *test = TestNamed(device); test && test->FileBytes)
        entry.FileBytes = test->FileBytes();

    const int64_t figures[4] = {App.SeqResults[1], App.SeqResults[2], App.SeqResults[3],
                                App.RandResult};
    const bool disturbed[4] = {App.SeqDisturbed[1], App.SeqDisturbed[2], App.SeqDisturbed[3],
                               App.RandDisturbed};
    const bool stopped[4] = {App.SeqStopped[1], App.SeqStopped[2], App.SeqStopped[3],
                             App.RandStopped};
    const double seconds[4] = {App.SeqSeconds[1], App.SeqSeconds[2], App.SeqSeconds[3],
                               App.RandSeconds};
    // The door may also show the figures of the device's other test, from an earlier run: they
    // are not this run's.
    const TestSlots run = SlotsOfTest(testName, device);
    const bool thisRun[4] = {run.Sequential, run.Sequential, run.Sequential, run.Random};
    for (int row = 0; row < 4; ++row) {
        HistoryFigure figure;
        figure.Label = (labels ? labels : UnknownDeviceRows)[row];
        if (!thisRun[row] || RowHasNoTest(figure.Label))
            figure.Mark = FigureMark::NotTested;
        else if (stopped[row])
            figure.Mark = FigureMark::Stopped;
        else if (figures[row] != 0) {
            figure.Mark = disturbed[row] ? FigureMark::Disturbed : FigureMark::Measured;
            figure.BytesPerSecond = figures[row];
            // Whole nanoseconds, the stopwatch's own unit: the long double's last digits are
            // noise that would only lengthen the line.
            if (seconds[row] > 0)
                figure.Seconds = std::round(seconds[row] * 1e9) / 1e9;
        } else
            figure.Mark = error != 0 ? FigureMark::Failed : FigureMark::NotTested;
        entry.Figures.push_back(std::move(figure));
    }
    entry.Error = error;
    if (error != 0)
        entry.ErrorText = errorText;
    return entry;
}

std::string HistoryLine(const HistoryEntry &entry) {
    Json line = Json::object();
    PutText(line, "time", entry.Time);
    PutText(line, "program", entry.Program);
    PutText(line, "version", entry.Version);
    PutText(line, "host", entry.Host);
    PutText(line, "test", entry.Test);
    PutText(line, "kind", entry.Kind);
    PutText(line, "letter", entry.Letter);
    PutOptionalText(line, "drive", entry.Drive);
    PutOptionalText(line, "device", entry.Device);
    PutOptionalText(line, "model", entry.Model);
    PutOptionalText(line, "file_system", entry.FileSystem);
    line["file_bytes"] = entry.FileBytes ? Json(*entry.FileBytes) : Json(nullptr);
    Json figures = Json::array();
    for (const HistoryFigure &figure : entry.Figures) {
        Json row = Json::object();
        PutText(row, "label", figure.Label);
        row["bytes_per_second"] =
            figure.BytesPerSecond ? Json(*figure.BytesPerSecond) : Json(nullptr);
        row["mark"] = std::string(MarkName(figure.Mark));
        row["seconds"] = Seconds(figure.Seconds);
        figures.push_back(std::move(row));
    }
    line["figures"] = std::move(figures);
    if (entry.Error == 0)
        line["error"] = nullptr;
    else {
        Json error = Json::object();
        error["number"] = entry.Error;
        PutText(error, "text", entry.ErrorText);
        line["error"] = std::move(error);
    }
    // Every text is UTF-8 by now; a newline or control character inside one is escaped.
    return line.dump();
}

std::optional<HistoryEntry> ParseHistoryLine(std::string_view line, std::string &why) {
    Json object;
    try {
        object = Json::parse(line.begin(), line.end());
    } catch (const Json::parse_error &failure) {
        // "[json.exception.parse_error.101] parse error at ...": the reader wants the second part.
        const std::string_view text = failure.what();
        const std::size_t end = text.find("] ");
        why = std::string(end == std::string_view::npos ? text : text.substr(end + 2));
        return std::nullopt;
    }
    Reader reader;
    HistoryEntry entry;
    if (!ReadEntry(reader, object, entry)) {
        why = reader.Why;
        return std::nullopt;
    }
    why.clear();
    return entry;
}

std::optional<int64_t> EntrySeconds(const HistoryEntry &entry) {
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    const std::string &t = entry.Time;
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (t.size() != shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != shape[i])
            return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t length) {
        int64_t value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (t[i] - '0');
        return value;
    };
    const int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 ||
        day > monthDays[month - 1] + (month == 2 && LeapYear(year)) || hour > 23 || minute > 59 ||
        second > 60) // a leap second
        return std::nullopt;
    return DaysOfDate(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 +
           second;
}

std::string HistoryFile() {
    if (SettingValue(Setting::History) == "off")
        return "";
    // A relative XDG_STATE_HOME is no place: the base directory rules say to ignore it.
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/korvena/runs.jsonl";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/korvena/runs.jsonl";
    return "";
}

void AppendToHistory(const HistoryEntry &entry) {
    const std::string path = HistoryFile();
    if (path.empty())
        return;
    const std::string line = HistoryLine(entry) + "\n";
    int error = 0;
    if (!MakeDirectories(path.substr(0, path.rfind('/')), error)) {
        WarnOnce(entry.Program, path, std::strerror(error));
        return;
    }
    Descriptor file(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (file.Handle < 0) {
        WarnOnce(entry.Program, path, std::strerror(errno));
        return;
    }
    // One write: the kernel places it whole at the end, whoever else appends meanwhile.
    ssize_t written;
    do
        written = write(file.Handle, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    if (written < 0)
        WarnOnce(entry.Program, path, std::strerror(errno));
    else if (std::size_t(written) != line.size())
        WarnOnce(entry.Program, path,
                 "only " + std::to_string(written) + " of " + std::to_string(line.size()) +
                     " bytes written");
    else if (file.Close() != 0)
        WarnOnce(entry.Program, path, std::strerror(errno));
}

void ResumeHistoryWarnings() { appendWarned = false; }

HistoryReading ReadHistory(const std::string &path) {
    HistoryReading reading;
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Handle < 0) {
        if (errno != ENOENT)
            reading.Error = path + ": " + std::strerror(errno);
        return reading;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.Handle, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reading.Error = path + ": " + std::strerror(errno);
            return reading;
        }
        if (got == 0)
            break;
        content.append(buffer, std::size_t(got));
    }
    std::size_t number = 0;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        ++number;
        const std::string_view line(content.data() + start, end - start);
        start = end + 1;
        std::string why;
        if (std::optional<HistoryEntry> entry = ParseHistoryLine(line, why))
            reading.Entries.push_back(std::move(*entry));
        else
            reading.Warnings.push_back(path + ":" + std::to_string(number) + ": skipped (" + why +
                                       ")");
    }
    return reading;
}
