// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history plot: the runs' figures against time, one panel per figure, in the doors' look.
#include "bench/history_plot.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/runtime/printable.h"

namespace {

// The colours, chosen to read on the doors' light grey.
constexpr uint16_t Screen = DarkGray;
constexpr uint16_t PanelColour = LightGray;
constexpr uint16_t StripColour = Blue;
constexpr uint16_t TitleColour = Yellow;
constexpr uint16_t AxisColour = Black;
constexpr uint16_t GridColour = DarkGray;
constexpr uint16_t LineColour = Blue;
constexpr uint16_t MeasuredColour = Magenta; // the results door's bars
constexpr uint16_t DisturbedColour = Red;
constexpr uint16_t ChangeColour = Red;

// --- Time -----------------------------------------------------------------------------------

// The history's own time format only: "2026-12-25T01:30:00Z".
std::optional<int64_t> SecondsOf(std::string_view time) {
    // strptime also takes fewer digits and leading blanks: the form is checked first.
    static constexpr std::string_view Shape = "dddd-dd-ddTdd:dd:ddZ";
    if (time.size() != Shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < Shape.size(); ++i)
        if (Shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(time[i]))
                            : time[i] != Shape[i])
            return std::nullopt;
    const std::string text(time);
    std::tm parts{};
    const char *end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    if (!end || *end != '\0' || parts.tm_sec > 60)
        return std::nullopt;
    // A leap second counts as the second before it and one more. timegm moves a day the month
    // lacks (February 30) into the next month, where the date no longer matches.
    const int leap = parts.tm_sec == 60 ? 1 : 0;
    parts.tm_sec -= leap;
    std::tm normal = parts;
    const std::time_t seconds = timegm(&normal);
    if (normal.tm_mday != parts.tm_mday || normal.tm_mon != parts.tm_mon ||
        normal.tm_year != parts.tm_year)
        return std::nullopt;
    return int64_t(seconds) + leap;
}

// --- Numbers --------------------------------------------------------------------------------

// A value with an SI prefix and three significant digits at most: "0", "500 M", "1.2 G".
std::string SiText(double value, const char *unit) {
    static constexpr const char *Prefixes[] = {"", "k", "M", "G", "T", "P", "E"};
    std::size_t prefix = 0;
    char digits[32];
    for (;;) {
        const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
        std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
        // 999.7 rounds to "1000": the next prefix says it in fewer digits.
        if (std::string_view(digits).size() - (decimals ? decimals + 1 : 0) <= 3 ||
            prefix + 1 == std::size(Prefixes))
            break;
        value /= 1000;
        ++prefix;
    }
    std::string text = digits;
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text + " " + Prefixes[prefix] + unit;
}

std::string RateText(double bytesPerSecond) { return SiText(bytesPerSecond, "B/s"); }

// The axis's top and its steps: the smallest round value at or above 1.1 times the largest
// figure, so the top rows stay clear for the change labels.
struct Scale {
    int64_t Top = 1000;
    int Steps = 5;
};

Scale ScaleAbove(int64_t largest) {
    struct Mantissa {
        int Tenths, Steps;
    };
    static constexpr Mantissa Mantissas[] = {{10, 5}, {12, 4}, {15, 3}, {20, 4}, {25, 5},
                                             {30, 3}, {40, 4}, {50, 5}, {60, 3}, {80, 4}};
    if (largest <= 0)
        return {};
    // Top = Tenths 10^(k-1), up to 8 10^18, the last that 64 bits hold; a figure beyond it (a
    // broken history) is drawn at the top.
    const long double needed = (long double)largest * 11 / 10;
    for (int64_t power = 1; power <= 100000000000000000; power *= 10)
        for (const Mantissa &m : Mantissas)
            if ((long double)m.Tenths * power >= needed)
                return {m.Tenths * power, m.Steps};
    return {8000000000000000000, 4};
}

int64_t RoundedDivision(__int128 numerator, int64_t denominator) { // both >= 0, halves up
    return int64_t((2 * numerator + denominator) / (2 * __int128(denominator)));
}

// --- The runs -------------------------------------------------------------------------------

struct Run {
    const HistoryEntry *Entry;
    int64_t Seconds;
};

struct Point {
    bool Plotted = false, Disturbed = false;
    int64_t Figure = 0;
};

Point PointOf(const HistoryEntry &entry, const std::string &label) {
    for (const HistoryFigure &figure : entry.Figures) {
        if (figure.Label != label)
            continue;
        const bool counted =
            figure.Mark == FigureMark::Measured || figure.Mark == FigureMark::Disturbed;
        if (counted && figure.BytesPerSecond && *figure.BytesPerSecond > 0)
            return {true, figure.Mark == FigureMark::Disturbed, *figure.BytesPerSecond};
        return {};
    }
    return {};
}

bool IsNoTest(std::string_view label) {
    constexpr std::string_view NoTest = "no test";
    return std::equal(label.begin(), label.end(), NoTest.begin(), NoTest.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

std::vector<std::string> PanelLabels(const std::vector<Run> &runs) {
    std::vector<std::string> labels;
    for (const Run &run : runs)
        for (const HistoryFigure &figure : run.Entry->Figures)
            if (!figure.Label.empty() && !IsNoTest(figure.Label) &&
                std::find(labels.begin(), labels.end(), figure.Label) == labels.end())
                labels.push_back(figure.Label);
    return labels;
}

std::string DeviceText(const HistoryEntry &entry) {
    return entry.Device ? *entry.Device : std::string("unknown device");
}

std::string SizeText(const HistoryEntry &entry) {
    return entry.FileBytes ? SiText(double(*entry.FileBytes), "B") : std::string("unknown size");
}

// The runs where the device or the test file's size changed, with what they changed to.
struct Change {
    std::size_t Run;
    std::string Label;
};

std::vector<Change> ChangesOf(const std::vector<Run> &runs) {
    std::vector<Change> changes;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const HistoryEntry &before = *runs[i - 1].Entry, &now = *runs[i].Entry;
        if (now.Device != before.Device)
            changes.push_back({i, DeviceText(now)});
        else if (now.FileBytes != before.FileBytes)
            changes.push_back({i, SizeText(now)});
    }
    return changes;
}

// --- Drawing --------------------------------------------------------------------------------

struct Rect {
    int Left, Top, Right, Bottom;
};

void FilledRect(const Rect &r, uint16_t colour) {
    SetFillStyle(SolidFill, colour);
    Bar(int16_t(r.Left), int16_t(r.Top), int16_t(r.Right), int16_t(r.Bottom));
}

void Text(int x, int y, std::string_view text, uint16_t colour) {
    SetColor(colour);
    OutTextXY(int16_t(x), int16_t(y), text);
}

void TextEndingAt(int right, int y, std::string_view text, uint16_t colour) {
    Text(right + 1 - TextWidth(text), y, text, colour);
}

void LineOf(int x1, int y1, int x2, int y2, uint16_t colour) {
    SetColor(colour);
    Line(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
}

void MeasuredMark(int x, int y) { FilledRect({x - 2, y - 2, x + 2, y + 2}, MeasuredColour); }

void DisturbedMark(int x, int y) {
    LineOf(x - 3, y - 3, x + 3, y + 3, DisturbedColour);
    LineOf(x - 3, y + 3, x + 3, y - 3, DisturbedColour);
}

// The end of a text that must fit in width pixels: a device's path says most at its end.
std::string Fitted(const std::string &text, int width) {
    const std::size_t room = std::size_t(std::max(width, 0) / 8);
    if (text.size() <= room)
        return text;
    if (room <= 2)
        return {};
    return ".." + text.substr(text.size() - (room - 2));
}

class Panel {
public:
    Panel(const Rect &frame, const std::vector<Run> &runs, const std::string &label)
        : frame(frame), runs(runs), label(label), PL(frame.Left + 72), PR(frame.Right - 10),
          PT(frame.Top + 24), PB(frame.Bottom - 24) {
        int64_t largest = 0;
        for (const Run &run : runs) {
            points.push_back(PointOf(*run.Entry, label));
            largest = std::max(largest, points.back().Figure);
        }
        scale = ScaleAbove(largest);
    }

    int X(int64_t seconds) const {
        const int xa = PL + 8, xb = PR - 8;
        const int64_t t0 = runs.front().Seconds, t1 = runs.back().Seconds;
        if (t1 == t0)
            return (xa + xb) / 2;
        return xa + int(RoundedDivision(__int128(seconds - t0) * (xb - xa), t1 - t0));
    }

    int Y(int64_t figure) const {
        return PB -
               int(RoundedDivision(__int128(std::min(figure, scale.Top)) * (PB - PT), scale.Top));
    }

    void Draw(const std::vector<Change> &changes) const {
        FilledRect(frame, PanelColour);
        SetColor(StripColour);
        Rectangle(int16_t(frame.Left), int16_t(frame.Top), int16_t(frame.Right),
                  int16_t(frame.Bottom));
        FilledRect({frame.Left, frame.Top, frame.Right, frame.Top + 15}, StripColour);
        SetTextStyle(SansSerifFont, HorizDir, 1);
        Text(frame.Left + 5, frame.Top + 1, label, TitleColour);
        SetTextStyle(DefaultFont, HorizDir, 1);
        for (auto point = points.rbegin(); point != points.rend(); ++point)
            if (point->Plotted) {
                TextEndingAt(frame.Right - 5, frame.Top + 4, "last " + RateText(point->Figure),
                             White);
                break;
            }
        DrawAxes();
        DrawChanges(changes);
        DrawFigures();
    }

private:
    void DrawAxes() const {
        for (int step = 0; step <= scale.Steps; ++step) {
            const auto value = int64_t(__int128(scale.Top) * step / scale.Steps);
            const int y = Y(value);
            if (step > 0)
                for (int x = PL + 4; x <= PR; x += 4)
                    PutPixel(int16_t(x), int16_t(y), GridColour);
            LineOf(PL - 3, y, PL - 1, y, AxisColour);
            TextEndingAt(PL - 5, y - 3, RateText(double(value)), AxisColour);
        }
        LineOf(PL, PT, PL, PB, AxisColour);
        LineOf(PL, PB, PR, PB, AxisColour);
        for (const Run &run : runs)
            LineOf(X(run.Seconds), PB + 1, X(run.Seconds), PB + 3, AxisColour);
        const std::string &first = runs.front().Entry->Time, &last = runs.back().Entry->Time;
        if (runs.back().Seconds == runs.front().Seconds) {
            const int x = X(runs.front().Seconds);
            Text(x - 40, PB + 6, first.substr(0, 10), AxisColour);
            Text(x - 20, PB + 15, first.substr(11, 5), AxisColour);
            return;
        }
        Text(PL, PB + 6, first.substr(0, 10), AxisColour);
        Text(PL, PB + 15, first.substr(11, 5), AxisColour);
        TextEndingAt(PR, PB + 6, last.substr(0, 10), AxisColour);
        TextEndingAt(PR, PB + 15, last.substr(11, 5), AxisColour);
    }

    void DrawChanges(const std::vector<Change> &changes) const {
        // Labels on three rows; a label takes the first row where it touches no other, and one that
        // finds none is left out.
        struct Placed {
            int Left, Right, Row;
        };
        std::vector<Placed> placed;
        for (const Change &change : changes)
            for (int y = PT; y < PB; y += 2)
                PutPixel(int16_t(X(runs[change.Run].Seconds)), int16_t(y), ChangeColour);
        for (const Change &change : changes) {
            const int x = X(runs[change.Run].Seconds);
            const int roomRight = PR - 1 - (x + 3), roomLeft = x - 3 - (PL + 1);
            std::string text = Fitted(change.Label, roomRight);
            int left = x + 3;
            if (text.size() < change.Label.size() && roomLeft > roomRight) {
                text = Fitted(change.Label, roomLeft);
                left = x - 2 - 8 * int(text.size());
            }
            const int right = left + 8 * int(text.size()) - 1;
            int row = -1;
            for (int candidate = 0; candidate < 3; ++candidate) {
                const bool free = std::none_of(placed.begin(), placed.end(), [&](const Placed &p) {
                    return p.Row == candidate && left <= p.Right + 4 && right >= p.Left - 4;
                });
                if (free) {
                    row = candidate;
                    break;
                }
            }
            // Changes too close together for three rows keep their line without a label, rather
            // than a label written over another.
            if (row < 0)
                continue;
            placed.push_back({left, right, row});
            // On a box of the panel's colour, which cuts the other changes' lines: a label is
            // seen beside its own line only.
            const int top = PT + 2 + 10 * row;
            FilledRect({left - 1, top - 1, right + 1, top + 8}, PanelColour);
            Text(left, top, text, ChangeColour);
        }
    }

    void DrawFigures() const {
        if (std::none_of(points.begin(), points.end(), [](const Point &p) { return p.Plotted; })) {
            const std::string_view none = "no figure measured";
            Text((PL + PR) / 2 - 4 * int(none.size()), (PT + PB) / 2 - 4, none, GridColour);
            return;
        }
        for (std::size_t i = 1; i < runs.size(); ++i)
            if (points[i - 1].Plotted && points[i].Plotted)
                LineOf(X(runs[i - 1].Seconds), Y(points[i - 1].Figure), X(runs[i].Seconds),
                       Y(points[i].Figure), LineColour);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (!points[i].Plotted)
                continue;
            const int x = X(runs[i].Seconds), y = Y(points[i].Figure);
            if (points[i].Disturbed)
                DisturbedMark(x, y);
            else
                MeasuredMark(x, y);
        }
    }

    Rect frame;
    const std::vector<Run> &runs;
    const std::string &label;
    const int PL, PR, PT, PB;
    std::vector<Point> points;
    Scale scale;
};

Rect PanelFrame(std::size_t k, std::size_t count) {
    const int columns = count == 1 ? 1 : 2;
    const int rows = int((count + columns - 1) / columns);
    const int width = (632 - 6 * (columns - 1)) / columns;
    const int height = (432 - 6 * (rows - 1)) / rows;
    const int left = 4 + int(k % columns) * (width + 6);
    const int top = 24 + int(k / columns) * (height + 6);
    return {left, top, left + width - 1, top + height - 1};
}

void DrawTitleAndLegend(const std::vector<Run> &runs) {
    FilledRect({0, 0, 639, 19}, StripColour);
    SetTextStyle(SansSerifFont, HorizDir, 1);
    Text(5, 3, "RUN HISTORY...", TitleColour);
    SetTextStyle(DefaultFont, HorizDir, 1);
    const HistoryEntry &first = *runs.front().Entry;
    const std::string runsText =
        std::to_string(runs.size()) + (runs.size() == 1 ? " run" : " runs");
    TextEndingAt(
        634, 6,
        runsText + Fitted(", the first on " + DeviceText(first) + ", " + SizeText(first) + " file",
                          634 - 130 - 8 * int(runsText.size())),
        White);

    FilledRect({4, 460, 635, 477}, PanelColour);
    SetColor(StripColour);
    Rectangle(4, 460, 635, 477);
    const int y = 468;
    MeasuredMark(14, y);
    Text(22, y - 3, "measured", AxisColour);
    DisturbedMark(110, y);
    Text(118, y - 3, "disturbed (stopped)", AxisColour);
    for (int row = y - 5; row <= y + 5; row += 2)
        PutPixel(284, int16_t(row), ChangeColour);
    Text(290, y - 3, "new device or file size", AxisColour);
    TextEndingAt(628, y - 3, "times in UTC", AxisColour);
}

} // namespace

std::string PlotHistory(const std::vector<HistoryEntry> &entries, const std::string &pngPath) {
    if (entries.empty())
        return "the history holds no runs";
    std::vector<Run> runs;
    for (const HistoryEntry &entry : entries)
        if (const std::optional<int64_t> seconds = SecondsOf(entry.Time))
            runs.push_back({&entry, *seconds});
    if (runs.empty())
        return "no run of the history has a time that can be read";
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run &a, const Run &b) { return a.Seconds < b.Seconds; });
    const std::vector<std::string> labels = PanelLabels(runs);
    if (labels.empty())
        return "the runs of the history hold no figures";
    const std::vector<Change> changes = ChangesOf(runs);

    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    {
        const DrawingBatch batch;
        FilledRect({0, 0, ScreenWidth - 1, ScreenHeight - 1}, Screen);
        DrawTitleAndLegend(runs);
        for (std::size_t k = 0; k < labels.size(); ++k)
            Panel(PanelFrame(k, labels.size()), runs, labels[k]).Draw(changes);
    }
    if (!SaveFramebufferPng(pngPath))
        return "the plot could not be written to " + Printable(pngPath);
    return {};
}
