// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-figures' lines: a run's figures, and the history as a table, CSV or its own lines.
#include "bench/tools/figures_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/runtime/errors/printable.h"

namespace {

constexpr std::size_t SmallestLabelWidth = 10; // "Rand. Read", as the lines have always been

// The values go through C varargs, so callers pass c_str() and never a std::string. snprintf
// bounds the write: a text of more than 255 characters is cut there.
std::string Formatted(const char *format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The size test keeps the root: "/mnt/cd//" becomes "/mnt/cd", but "///" stops at "/" instead of
// becoming empty.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Guards each dereference of BytesPerSecond in Cell and FigureLines. The mark alone is not enough:
// an entry marked as measured but holding no figure is shown by its mark's name.
bool IsNumber(const HistoryFigure &figure) {
    return figure.BytesPerSecond.has_value() &&
           (figure.Mark == FigureMark::Measured || figure.Mark == FigureMark::Disturbed);
}

// Bytes per second as decimal megabytes a second with one decimal, as the peers print them.
std::string Megabytes(int64_t bytesPerSecond) {
    return Formatted("%.1f", double(bytesPerSecond) / 1e6);
}

// A figure's value in a table's cell: MB/s with one decimal, or bytes per second; "disturbed"
// after one timed across a stop; the mark of one not measured.
std::string FigureCell(const HistoryFigure &figure, bool bytes) {
    if (!IsNumber(figure))
        return std::string(MarkName(figure.Mark));
    std::string text =
        bytes ? std::to_string(*figure.BytesPerSecond) : Megabytes(*figure.BytesPerSecond);
    if (figure.Mark == FigureMark::Disturbed)
        text += " disturbed";
    return text;
}

// A row that no device's test measures.
bool NoTestRow(std::string_view label) {
    constexpr std::string_view NoTest = "no test";
    return label.size() == NoTest.size() &&
           std::equal(label.begin(), label.end(), NoTest.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// A latency of a device figure's details in microseconds ("p99"), "-" for none.
std::string LatencyCell(const HistoryFigure &figure, const char *which) {
    const nlohmann::json details = nlohmann::json::parse(figure.Details, nullptr, false);
    if (!details.is_object())
        return "-";
    const auto latency = details.find("latency_ns");
    if (latency == details.end() || !latency->is_object())
        return "-";
    const auto value = latency->find(which);
    if (value == latency->end() || !value->is_number())
        return "-";
    return Formatted("%.1f", value->get<double>() / 1000.0);
}

// The history's columns for some runs: the runs' facts, then one per row label they have.
class Columns {
public:
    Columns(const std::vector<HistoryEntry> &runs, bool bytes) : runs_(runs), bytes_(bytes) {
        for (const HistoryEntry &entry : runs)
            for (const HistoryFigure &figure : entry.Figures)
                if (!NoTestRow(figure.Label) &&
                    std::find(labels_.begin(), labels_.end(), figure.Label) == labels_.end())
                    labels_.push_back(figure.Label);
    }
    std::size_t Count() const { return std::size(Facts) + labels_.size(); }
    // The file size and the figures are numbers.
    bool IsNumber(std::size_t column) const { return column + 1 >= std::size(Facts); }
    // Row 0 is the heading, row k the k-th run's values; nullopt where it has none.
    std::optional<std::string> Cell(std::size_t row, std::size_t column) const {
        if (row == 0)
            return column < std::size(Facts) ? std::string(Facts[column])
                                             : Printable(labels_[column - std::size(Facts)]) +
                                                   (bytes_ ? " B/s" : " MB/s");
        const HistoryEntry &entry = runs_[row - 1];
        const auto text = [](const std::optional<std::string> &value) {
            return value ? std::optional(Printable(*value)) : std::nullopt;
        };
        switch (column) {
        case 0:
            return Printable(entry.Time);
        case 1:
            return entry.Host.empty() ? std::nullopt : std::optional(Printable(entry.Host));
        case 2:
            return Printable(entry.Test);
        case 3:
            return Printable(entry.Kind);
        case 4:
            return text(entry.Drive);
        case 5:
            return text(entry.Device);
        case 6:
            return text(entry.FileSystem);
        case 7:
            return entry.FileBytes ? std::optional(std::to_string(*entry.FileBytes)) : std::nullopt;
        }
        const std::string &label = labels_[column - std::size(Facts)];
        for (const HistoryFigure &figure : entry.Figures)
            if (figure.Label == label)
                return FigureCell(figure, bytes_);
        return std::nullopt;
    }

private:
    static constexpr const char *Facts[] = {"time",  "host",   "test",        "kind",
                                            "drive", "device", "file system", "file bytes"};
    const std::vector<HistoryEntry> &runs_;
    bool bytes_;
    std::vector<std::string> labels_;
};

// A CSV field: quoted, its quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string &value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string field = "\"";
    for (const char c : value)
        field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

} // namespace

std::string FigureLines(const HistoryEntry &entry) {
    std::size_t width = SmallestLabelWidth;
    for (const HistoryFigure &figure : entry.Figures)
        width = std::max(width, figure.Label.size());
    // An int because printf's "*" width takes its argument as one.
    const int labelWidth = int(width);
    std::string lines;
    for (const HistoryFigure &figure : entry.Figures) {
        const std::string label = Printable(figure.Label);
        // Both forms fill the same column: 12 digits and the 10 characters of " bytes/sec" make
        // the 22 that a mark's name is padded to. A number without a time prints 0.000000 s.
        if (IsNumber(figure))
            lines += Formatted("%-*s | %12lld bytes/sec | %12.6f s", labelWidth, label.c_str(),
                               static_cast<long long>(*figure.BytesPerSecond),
                               figure.Seconds.value_or(0.0));
        else
            lines += Formatted("%-*s | %22s", labelWidth, label.c_str(),
                               std::string(MarkName(figure.Mark)).c_str());
        // A row without a number gets the seconds column only when a time was recorded, so a
        // missing time is not shown as zero.
        if (!IsNumber(figure) && figure.Seconds)
            lines += Formatted(" | %12.6f s", *figure.Seconds);
        if (IsNumber(figure) && figure.Mark == FigureMark::Disturbed)
            lines += " | disturbed: the process was stopped";
        lines += '\n';
    }
    return lines;
}

bool Chosen(const HistoryFilter &filter, const HistoryEntry &entry) {
    // Compares two optionals, so an entry that has no device fails any device filter.
    if (filter.Device && entry.Device != filter.Device)
        return false;
    // The entry's drive is tested before it is dereferenced; a run recorded without one never
    // matches a drive filter.
    if (filter.Drive && (!entry.Drive || WithoutTrailingSlashes(*entry.Drive) !=
                                             WithoutTrailingSlashes(*filter.Drive)))
        return false;
    if (filter.Test && entry.Test != *filter.Test)
        return false;
    return !filter.Kind || entry.Kind == *filter.Kind;
}

std::vector<std::size_t> ChosenOrder(const std::vector<HistoryEntry> &entries,
                                     const HistoryFilter &filter) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (Chosen(filter, entries[i]))
            chosen.push_back(i);
    // The file is in the order the runs ended; two programs' clocks or a clock set back may
    // disagree with it.
    const auto seconds = [&](std::size_t i) {
        return EntrySeconds(entries[i]).value_or(INT64_MIN);
    };
    std::stable_sort(chosen.begin(), chosen.end(),
                     [&](std::size_t a, std::size_t b) { return seconds(a) < seconds(b); });
    return chosen;
}

std::vector<HistoryEntry> ChosenRuns(const std::vector<HistoryEntry> &entries,
                                     const HistoryFilter &filter) {
    std::vector<HistoryEntry> runs;
    for (const std::size_t i : ChosenOrder(entries, filter))
        runs.push_back(entries[i]);
    return runs;
}

std::string HistoryTable(const std::vector<HistoryEntry> &runs, bool bytes) {
    const Columns columns(runs, bytes);
    // Two passes over the values, the widths first: only the text is held, never every cell.
    std::vector<std::size_t> widths(columns.Count(), 0);
    for (std::size_t row = 0; row <= runs.size(); ++row)
        for (std::size_t i = 0; i < widths.size(); ++i)
            widths[i] = std::max(widths[i], columns.Cell(row, i).value_or("-").size());
    std::string table;
    for (std::size_t row = 0; row <= runs.size(); ++row) {
        std::string line;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const std::string value = columns.Cell(row, i).value_or("-");
            const std::string padding(widths[i] - value.size(), ' ');
            line += i == 0 ? "" : "  ";
            line += columns.IsNumber(i) ? padding + value : value + padding;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        table += line + '\n';
    }
    return table;
}

std::string HistoryCsv(const std::vector<HistoryEntry> &runs, bool bytes) {
    const Columns columns(runs, bytes);
    std::string csv;
    for (std::size_t row = 0; row <= runs.size(); ++row) {
        for (std::size_t i = 0; i < columns.Count(); ++i) {
            csv += i == 0 ? "" : ",";
            csv += CsvField(columns.Cell(row, i).value_or(""));
        }
        csv += "\r\n";
    }
    return csv;
}

std::string HistoryReport(const HistoryReading &reading, const std::vector<std::size_t> &chosen,
                          HistoryFormat format, bool bytes) {
    if (chosen.empty())
        return "";
    if (format == HistoryFormat::Json) {
        std::string lines;
        for (const std::size_t i : chosen)
            lines += reading.Lines[i] + "\n";
        return lines;
    }
    std::vector<HistoryEntry> runs;
    for (const std::size_t i : chosen)
        runs.push_back(reading.Entries[i]);
    return format == HistoryFormat::Csv ? HistoryCsv(runs, bytes) : HistoryTable(runs, bytes);
}

std::string DeviceFigureLines(const HistoryEntry &entry) {
    std::size_t width = 5; // "label"
    for (const HistoryFigure &figure : entry.Figures)
        width = std::max(width, Printable(figure.Label).size());
    const int w = int(width);
    // "µ" is two bytes and one column.
    std::string lines = Formatted("%-*s  %10s  %10s  %11s  %11s  %s\n", w, "label", "MB/s", "IOPS",
                                  "mean µs", "p99 µs", "mark");
    for (const HistoryFigure &figure : entry.Figures) {
        const bool measured = figure.Mark == FigureMark::Measured && figure.BytesPerSecond;
        const std::string megabytes = measured ? Megabytes(*figure.BytesPerSecond) : "-";
        const std::string iops =
            measured && figure.Iops ? Formatted("%.0f", *figure.Iops) : std::string("-");
        lines += Formatted("%-*s  %10s  %10s  %10s  %10s  %s\n", w, Printable(figure.Label).c_str(),
                           megabytes.c_str(), iops.c_str(),
                           measured ? LatencyCell(figure, "mean").c_str() : "-",
                           measured ? LatencyCell(figure, "p99").c_str() : "-",
                           std::string(MarkName(figure.Mark)).c_str());
    }
    // How the run measured, as the window's door says it: a figure never claims direct I/O or
    // io_uring that the run could not have.
    for (const HistoryFigure &figure : entry.Figures)
        if (figure.Direct && figure.Engine) {
            lines += Formatted("measured %s, engine %s\n",
                               *figure.Direct ? "with direct I/O" : "buffered",
                               Printable(*figure.Engine).c_str());
            break;
        }
    if (entry.Error != 0)
        lines +=
            Formatted("error %u: %s\n", unsigned(entry.Error), Printable(entry.ErrorText).c_str());
    return lines;
}
