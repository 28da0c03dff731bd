// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history's JSON line both ways, through nlohmann-json: its serializer puts U+FFFD where a
// text is not UTF-8, and its parser, watched value by value, stops at a line too large to be one.
#include "bench/history_line.h"

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using Written = nlohmann::ordered_json; // the keys stay in the order they are written
using Json = nlohmann::json;            // a line read: a key is found without a walk

// A line larger than an entry can be; thrown from the parser's watch to end the parse.
struct TooLarge {
    std::string Why;
};

bool IsUtf8(const std::string &text) {
    try {
        (void)Written(text).dump();
        return true;
    } catch (const Written::type_error &) {
        return false;
    }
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

// A text under its key, and beside it NAME_bytes with all its bytes when it is not UTF-8 (the
// line's dump puts U+FFFD in the text).
void PutText(Written &object, const std::string &key, const std::string &text) {
    object[key] = text;
    if (!IsUtf8(text))
        object[key + "_bytes"] = Hex(text);
}

void PutOptionalText(Written &object, const std::string &key,
                     const std::optional<std::string> &text) {
    if (text)
        PutText(object, key, *text);
    else
        object[key] = nullptr;
}

// A number that JSON can hold: an infinite or undefined time is no time.
Written Seconds(const std::optional<double> &seconds) {
    if (!seconds || !std::isfinite(*seconds))
        return nullptr;
    return *seconds;
}

// Counts the values of each open list and object as the parser meets them; ends the parse at
// the first beyond the line's bounds.
class Bounds {
public:
    bool operator()(int depth, Json::parse_event_t event, Json &parsed) {
        using Event = Json::parse_event_t;
        const auto open = std::size_t(depth); // the lists and objects around this event
        if (event == Event::key) {
            figuresKey_ = open == 1 && parsed == "figures";
            return true;
        }
        if (event != Event::value && event != Event::object_start && event != Event::array_start)
            return true;
        if (open > 0 && ++counts_[open - 1] > MostValuesInALine)
            throw TooLarge{"more than " + std::to_string(MostValuesInALine) +
                           (figures_[open - 1] ? " figures" : " values in one list or object")};
        if (event == Event::value)
            return true;
        if (open + 1 > DeepestInALine)
            throw TooLarge{"lists and objects nested more than " + std::to_string(DeepestInALine) +
                           " deep"};
        counts_.resize(open + 1);
        figures_.resize(open + 1);
        counts_[open] = 0;
        figures_[open] = open == 1 && event == Event::array_start && figuresKey_;
        return true;
    }

private:
    std::vector<std::size_t> counts_; // of each open list or object, the outermost first
    std::vector<bool> figures_;       // whether it is the entry's list of figures
    bool figuresKey_ = false;         // the root object's last key was "figures"
};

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
        if (found == object.end() || (found->is_null() && nullable)) {
            if (!nullable)
                return Fail("no \"" + where + key + "\"");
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
        !reader.Number(figure, "seconds", out.Seconds, where) ||
        !reader.Number(figure, "iops", out.Iops, where) ||
        !reader.Integer(figure, "block_bytes", out.BlockBytes, where) ||
        !reader.Integer(figure, "queue_depth", out.QueueDepth, where) ||
        !reader.Integer(figure, "threads", out.Threads, where) ||
        !reader.Text(figure, "engine", out.Engine, true, where) ||
        !reader.Integer(figure, "bytes", out.Bytes, where) ||
        !reader.Integer(figure, "ios", out.Ios, where))
        return false;
    if (const auto direct = figure.find("direct"); direct != figure.end() && !direct->is_null()) {
        if (!direct->is_boolean())
            return reader.Fail("\"" + where + "direct\" is not true or false");
        out.Direct = direct->get<bool>();
    }
    Written details = Written::object();
    for (const auto &[key, value] : figure.items())
        if (!IsHistoryFigureKey(key))
            details[key] = value;
    if (!details.empty())
        out.Details = details.dump(-1, ' ', false, Written::error_handler_t::replace);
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

// "[json.exception.parse_error.101] parse error at ...": the reader wants the second part.
std::string WithoutItsId(const char *what) {
    const std::string_view text = what;
    const std::size_t end = text.find("] ");
    return std::string(end == std::string_view::npos ? text : text.substr(end + 2));
}

} // namespace

// The keys of a figure that HistoryFigure has fields for.
constexpr std::string_view FigureKeys[] = {
    "label",       "label_bytes", "bytes_per_second", "mark",   "seconds", "iops", "block_bytes",
    "queue_depth", "threads",     "direct",           "engine", "bytes",   "ios"};

bool IsHistoryFigureKey(std::string_view key) {
    for (std::string_view known : FigureKeys)
        if (known == key)
            return true;
    return false;
}

std::string HistoryLine(const HistoryEntry &entry) {
    Written line = Written::object();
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
    line["file_bytes"] = entry.FileBytes ? Written(*entry.FileBytes) : Written(nullptr);
    Written figures = Written::array();
    for (const HistoryFigure &figure : entry.Figures) {
        Written row = Written::object();
        PutText(row, "label", figure.Label);
        row["bytes_per_second"] =
            figure.BytesPerSecond ? Written(*figure.BytesPerSecond) : Written(nullptr);
        row["mark"] = std::string(MarkName(figure.Mark));
        row["seconds"] = Seconds(figure.Seconds);
        if (figure.Iops)
            row["iops"] = std::isfinite(*figure.Iops) ? Written(*figure.Iops) : Written(nullptr);
        auto optional = [&row](const char *key, const auto &value) {
            if (value)
                row[key] = *value;
        };
        optional("block_bytes", figure.BlockBytes);
        optional("queue_depth", figure.QueueDepth);
        optional("threads", figure.Threads);
        optional("direct", figure.Direct);
        if (figure.Engine)
            PutText(row, "engine", *figure.Engine);
        optional("bytes", figure.Bytes);
        optional("ios", figure.Ios);
        // Details are an object's text, of this program's making or read from a line.
        if (!figure.Details.empty())
            if (const Written details = Written::parse(figure.Details, nullptr, false);
                details.is_object())
                for (const auto &[key, value] : details.items())
                    if (!row.contains(key))
                        row[key] = value;
        figures.push_back(std::move(row));
    }
    line["figures"] = std::move(figures);
    if (entry.Error == 0)
        line["error"] = nullptr;
    else {
        Written error = Written::object();
        error["number"] = entry.Error;
        PutText(error, "text", entry.ErrorText);
        line["error"] = std::move(error);
    }
    // A newline or control character inside a text is escaped: the line stays one line.
    return line.dump(-1, ' ', false, Written::error_handler_t::replace);
}

std::optional<HistoryEntry> ParseHistoryLine(std::string_view line, std::string &why) {
    Reader reader;
    HistoryEntry entry;
    // Any fault of the line, its syntax, a number beyond a double (1e400) or a value of the
    // wrong type, makes it no entry; none ends the program.
    try {
        Bounds bounds;
        const Json object = Json::parse(line.begin(), line.end(), std::ref(bounds));
        if (ReadEntry(reader, object, entry)) {
            why.clear();
            return entry;
        }
        why = reader.Why;
    } catch (const TooLarge &large) {
        why = large.Why;
    } catch (const Json::exception &failure) {
        why = WithoutItsId(failure.what());
    }
    return std::nullopt;
}
