// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvena-figures' lines: a run's figures, and the history's table.
#include "bench/tools/figures_report.h"

#include <algorithm>
#include <cstdio>

#include "platform/runtime/printable.h"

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

std::string Cell(const HistoryFigure &figure) {
    if (!IsNumber(figure))
        return std::string(MarkName(figure.Mark));
    std::string text = std::to_string(*figure.BytesPerSecond);
    if (figure.Mark == FigureMark::Disturbed)
        text += " disturbed";
    return text;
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

std::vector<HistoryEntry> ChosenRuns(const std::vector<HistoryEntry> &entries,
                                     const HistoryFilter &filter) {
    std::vector<HistoryEntry> runs;
    for (const HistoryEntry &entry : entries)
        if (Chosen(filter, entry))
            runs.push_back(entry);
    // The file is in the order the runs ended; two programs' clocks or a clock set back may
    // disagree with it.
    std::stable_sort(runs.begin(), runs.end(), [](const HistoryEntry &a, const HistoryEntry &b) {
        // Entries without a time share one key, so they compare as equal and the stable sort
        // leaves them in the file's order.
        return EntrySeconds(a).value_or(INT64_MIN) < EntrySeconds(b).value_or(INT64_MIN);
    });
    return runs;
}

// Works in passes: settle the figure headings, turn every run into text cells, measure the
// columns, then pad and join. Every row must have as many cells as the heading, because the widths
// are sized by it.
std::string HistoryTable(const std::vector<HistoryEntry> &runs) {
    std::vector<std::string> heading = {"time", "test", "kind", "drive", "device", "file bytes"};
    // Taken before the figures' headings are appended: 6, which makes "file bytes" column 5.
    const std::size_t figureColumn = heading.size();
    std::vector<std::string> labels;
    bool sameLabels = true;
    for (const HistoryEntry &entry : runs) {
        std::vector<std::string> these;
        for (const HistoryFigure &figure : entry.Figures)
            these.push_back(Printable(figure.Label));
        if (&entry == &runs.front())
            labels = these;
        // Compares number and order of the labels too; one differing run turns all the figures'
        // headings into "row 1", "row 2" and so on.
        sameLabels = sameLabels && these == labels;
    }
    // At least four figure columns, more if a run has more.
    std::size_t figureCount = 4;
    for (const HistoryEntry &entry : runs)
        figureCount = std::max(figureCount, entry.Figures.size());
    for (std::size_t i = 0; i < figureCount; ++i)
        heading.push_back(sameLabels && i < labels.size() ? labels[i]
                                                          : "row " + std::to_string(i + 1));

    std::vector<std::vector<std::string>> rows = {heading};
    for (const HistoryEntry &entry : runs) {
        std::vector<std::string> row = {
            Printable(entry.Time),
            Printable(entry.Test),
            Printable(entry.Kind),
            entry.Drive ? Printable(*entry.Drive) : "-",
            entry.Device ? Printable(*entry.Device) : "-",
            entry.FileBytes ? std::to_string(*entry.FileBytes) : "-",
        };
        // Shorter runs are filled up with "-" to keep the row as long as the heading.
        for (std::size_t i = 0; i < figureCount; ++i)
            row.push_back(i < entry.Figures.size() ? Cell(entry.Figures[i]) : "-");
        rows.push_back(row);
    }
    std::vector<std::size_t> widths(heading.size(), 0);
    for (const auto &row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string table;
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Cannot wrap below zero, since the width is the column's maximum, heading included:
            // "-" under "file bytes" gets 10 - 1 = 9 blanks.
            const std::string padding(widths[i] - row[i].size(), ' ');
            // Numbers to the right (file size and figures), words to the left.
            const bool right = i >= figureColumn - 1;
            line += i == 0 ? "" : "  ";
            line += right ? padding + row[i] : row[i] + padding;
        }
        // The last column is always a figure, padded on its left, so blanks are left here only
        // when its own text is empty or ends in them.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        table += line + '\n';
    }
    return table;
}
