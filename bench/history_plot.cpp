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
#include <utility>

#include "bench/history_plot_ticks.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/runtime/errors/printable.h"

namespace {

using time_axis::DateText;
using time_axis::Day;
using time_axis::Minute;
using time_axis::TextOfStep;
using time_axis::TickLabel;
using time_axis::TicksBetween;
using time_axis::TickText;
using time_axis::TickTextWidth;
using time_axis::TimeStep;

// The colours, chosen to read on the doors' light grey.
constexpr uint16_t Screen = DarkGray;
constexpr uint16_t PanelColour = LightGray;
constexpr uint16_t StripColour = Blue;
constexpr uint16_t TitleColour = Yellow;
constexpr uint16_t AxisColour = Black;
constexpr uint16_t GridColour = DarkGray;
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
        // The decimals follow from the value before rounding, so 9.999 is printed as "10.00"; the
        // trimming below makes that "10". 1234567 is first "1234567", then "1235", both too long,
        // and ends as "1.23 M".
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
    // Only a text with a point is trimmed, or "500" would lose its own zeros. "1.20" becomes
    // "1.2", and "1.00" loses the point as well.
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
    // These defaults are the axis of a panel without a figure, with steps of 200 B/s. Top must
    // stay above 0, as Y divides by it.
    int64_t Top = 1000;
    int Steps = 5;
};

Scale ScaleAbove(int64_t largest) {
    struct Mantissa {
        // The mantissa is held in tenths so that 1.2, 1.5 and 2.5 stay whole numbers. Steps
        // divides each of them evenly (12 / 4 = 3, 25 / 5 = 5), which keeps the values along the
        // axis round.
        int Tenths, Steps;
    };
    static constexpr Mantissa Mantissas[] = {{10, 5}, {12, 4}, {15, 3}, {20, 4}, {25, 5},
                                             {30, 3}, {40, 4}, {50, 5}, {60, 3}, {80, 4}};
    if (largest <= 0)
        return {};
    // Top = Tenths 10^(k-1), up to 8 10^18, the last that 64 bits hold; a figure beyond it (a
    // broken history) is drawn at the top.
    const long double needed = (long double)largest * 11 / 10;
    // Powers and mantissas both rise, so the first product that is large enough is also the
    // smallest. A largest figure of 6553500 needs 7208850: at power 100000, 60 gives 6000000, too
    // low, and 80 gives a Top of 8000000 in 4 steps.
    for (int64_t power = 1; power <= 100000000000000000; power *= 10)
        for (const Mantissa &m : Mantissas)
            if ((long double)m.Tenths * power >= needed)
                return {m.Tenths * power, m.Steps};
    return {8000000000000000000, 4};
}

// Doubling both sides adds the half without a fraction: 5 / 2 becomes (10 + 2) / 4 = 3. The
// numerator has 128 bits because a figure times a pixel count can exceed 64. The denominator must
// not be 0.
int64_t RoundedDivision(__int128 numerator, int64_t denominator) { // both >= 0, halves up
    return int64_t((2 * numerator + denominator) / (2 * __int128(denominator)));
}

// --- The runs and their drives --------------------------------------------------------------

// A drive: the device and directory a run measured.
struct DriveKey {
    std::optional<std::string> Device, Directory;
    bool operator==(const DriveKey &) const = default;
};

constexpr uint16_t DriveColours[] = {Blue,      Magenta, Green,        Brown,
                                     LightBlue, Cyan,    LightMagenta, White};
constexpr std::size_t ColouredDrives = std::size(DriveColours);
constexpr uint16_t OtherDrivesColour = DarkGray;

uint16_t DriveColour(std::size_t drive) {
    return drive < ColouredDrives ? DriveColours[drive] : OtherDrivesColour;
}

struct Run {
    const HistoryEntry *Entry;
    int64_t Seconds;
    std::size_t Drive = 0; // in the order of the drives' first runs
};

// One run's place in a panel. The default is a gap, and its Figure of 0 cannot raise the panel's
// largest figure.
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
        // The first row with this label decides: a later one of the same name is not looked at,
        // even when this one has no figure to plot.
        return {};
    }
    return {};
}

bool IsNoTest(std::string_view label) {
    constexpr std::string_view NoTest = "no test";
    // Only the label is lowered, as NoTest is lower case already. With both ends given, texts of
    // different lengths compare unequal, so "No Test" matches and "no tests" does not.
    return std::equal(label.begin(), label.end(), NoTest.begin(), NoTest.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

std::vector<std::string> PanelLabels(const std::vector<Run> &runs) {
    std::vector<std::string> labels;
    // The runs must already be in order of time, since the order in which labels are first met
    // becomes the order of the panels.
    for (const Run &run : runs)
        for (const HistoryFigure &figure : run.Entry->Figures)
            if (!figure.Label.empty() && !IsNoTest(figure.Label) &&
                std::find(labels.begin(), labels.end(), figure.Label) == labels.end())
                labels.push_back(figure.Label);
    return labels;
}

// Numbers each run's drive in the order of the drives' first runs; the first run of each.
std::vector<const HistoryEntry *> NumberDrives(std::vector<Run> &runs) {
    std::vector<DriveKey> keys;
    std::vector<const HistoryEntry *> firsts;
    for (Run &run : runs) {
        const DriveKey key{run.Entry->Device, run.Entry->Drive};
        const auto known = std::find(keys.begin(), keys.end(), key);
        run.Drive = std::size_t(known - keys.begin());
        if (known == keys.end()) {
            keys.push_back(key);
            firsts.push_back(run.Entry);
        }
    }
    return firsts;
}

std::string SizeText(const HistoryEntry &entry) {
    // The prefixes are decimal: 67108864 bytes read "67.1 MB".
    return entry.FileBytes ? SiText(double(*entry.FileBytes), "B") : std::string("unknown size");
}

// The runs where a drive's test file changed size since its run before, with the new size.
struct Change {
    // An index into the sorted runs, not a Run itself; it is at least 1, as the first run has
    // nothing to differ from.
    std::size_t Run;
    std::string Label;
};

std::vector<Change> ChangesOf(const std::vector<Run> &runs) {
    std::vector<Change> changes;
    std::vector<const HistoryEntry *> last; // each drive's run before
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run &run = runs[i];
        if (run.Drive >= last.size())
            last.resize(run.Drive + 1, nullptr);
        if (last[run.Drive] && last[run.Drive]->FileBytes != run.Entry->FileBytes)
            changes.push_back({i, SizeText(*run.Entry)});
        last[run.Drive] = run.Entry;
    }
    return changes;
}

// --- Drawing --------------------------------------------------------------------------------

struct Rect {
    int Left, Top, Right, Bottom;
};

void FilledRect(const Rect &r, uint16_t colour) {
    // The graphics library keeps one current fill style and one current colour, so each helper
    // sets what it needs instead of relying on the call before.
    SetFillStyle(SolidFill, colour);
    Bar(int16_t(r.Left), int16_t(r.Top), int16_t(r.Right), int16_t(r.Bottom));
}

void Text(int x, int y, std::string_view text, uint16_t colour) {
    SetColor(colour);
    OutTextXY(int16_t(x), int16_t(y), text);
}

void TextEndingAt(int right, int y, std::string_view text, uint16_t colour) {
    // The width is that of the font in force, so the text style must be set first. In the 8 x 8
    // font "0 B/s" is 40 pixels wide; ending at 71, it starts at 32.
    Text(right + 1 - TextWidth(text), y, text, colour);
}

void LineOf(int x1, int y1, int x2, int y2, uint16_t colour) {
    SetColor(colour);
    Line(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
}

void MeasuredMark(int x, int y, uint16_t colour) {
    FilledRect({x - 2, y - 2, x + 2, y + 2}, colour);
}

void DisturbedMark(int x, int y, uint16_t colour) {
    LineOf(x - 3, y - 3, x + 3, y + 3, colour);
    LineOf(x - 3, y + 3, x + 3, y - 3, colour);
}

// The end of a text that must fit in width pixels: a device's path says most at its end.
std::string Fitted(const std::string &text, int width) {
    // A negative width would turn into a huge unsigned count, hence the max. Each character takes
    // 8 pixels: 50 pixels hold 6, so "/dev/sdb1" becomes "..sdb1".
    const std::size_t room = std::size_t(std::max(width, 0) / 8);
    if (text.size() <= room)
        return text;
    // With room for two characters or fewer, nothing of the text would be left behind the dots.
    if (room <= 2)
        return {};
    return ".." + text.substr(text.size() - (room - 2));
}

// Texts on one row, each kept only where it stays clear of those already there.
class TextRow {
public:
    explicit TextRow(int gap) : gap(gap) {}
    bool Free(int left, int right) const {
        return std::none_of(taken.begin(), taken.end(), [&](const std::pair<int, int> &t) {
            return left <= t.second + gap && right >= t.first - gap;
        });
    }
    void Take(int left, int right) { taken.emplace_back(left, right); }

private:
    int gap;
    std::vector<std::pair<int, int>> taken;
};

// The panels' and the legend's places, from the number of panels and of legend entries.
struct Layout {
    int LegendRows;  // of drives, two entries a row
    int LegendTop;   // the legend's frame, down to y 477
    int PanelBottom; // the lowest row of the panels
};

Layout LayoutFor(std::size_t drives) {
    const std::size_t entries = std::min(drives, ColouredDrives) + (drives > ColouredDrives);
    const int rows = int((entries + 1) / 2);
    const int top = 460 - 10 * rows;
    return {rows, top, top - 5};
}

class Panel {
public:
    Panel(const Rect &frame, const std::vector<Run> &runs, const std::string &label)
        : frame(frame), runs(runs), label(label), PL(frame.Left + 72), PR(frame.Right - 10),
          PT(frame.Top + 24), PB(frame.Bottom - 24) {
        int64_t largest = 0;
        for (const Run &run : runs) {
            // Gaps are stored too, so that points[i] belongs to runs[i]; DrawFigures relies on the
            // shared index.
            points.push_back(PointOf(*run.Entry, label));
            largest = std::max(largest, points.back().Figure);
        }
        scale = ScaleAbove(largest);
    }

    int X(int64_t seconds) const {
        const int xa = PL + 8, xb = PR - 8;
        // The runs are sorted, so no difference here is negative, as RoundedDivision requires.
        // With PL 76 and PR 306 the runs span x 84 to 298, and one halfway in time lands on 84 +
        // 107 = 191.
        const int64_t t0 = runs.front().Seconds, t1 = runs.back().Seconds;
        if (t1 == t0)
            return (xa + xb) / 2;
        return xa + int(RoundedDivision(__int128(seconds - t0) * (xb - xa), t1 - t0));
    }

    int Y(int64_t figure) const {
        // Screen rows count downwards, so the height is taken from PB. With PT 48 and PB 212, half
        // of Top is 82 pixels up, on row 130. The min keeps a figure above Top inside the plot
        // area.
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
        // The 8 x 8 font stays in force for the rest of the panel: Fitted and the label positions
        // count on 8 pixels a character.
        SetTextStyle(DefaultFont, HorizDir, 1);
        // Searched from the end, because the latest runs may be gaps in this panel; the figure
        // shown can thus be older than the last run.
        for (auto point = points.rbegin(); point != points.rend(); ++point)
            if (point->Plotted) {
                TextEndingAt(frame.Right - 5, frame.Top + 4, "last " + RateText(point->Figure),
                             White);
                break;
            }
        // Each step paints over the one before: the boxes behind the change labels cover grid and
        // dotted lines, and the figures come last so that no box hides a mark.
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
            LineOf(X(run.Seconds), PB + 1, X(run.Seconds), PB + 3, DriveColour(run.Drive));
        DrawTimes();
    }

    // The first and last runs' dates and times at the ends, and ticks between them at the
    // smallest step whose labels stand apart.
    void DrawTimes() const {
        const int64_t t0 = runs.front().Seconds, t1 = runs.back().Seconds;
        if (t1 == t0) {
            const int x = X(t0);
            Text(x - 40, PB + 6, DateText(t0), AxisColour);
            Text(x - 20, PB + 15, TickLabel(t0, TickText::Minutes), AxisColour);
            return;
        }
        const std::optional<TimeStep> step = StepBetween(t0, t1);
        // Seconds at the ends when the ticks count them, or when no tick fits in under a minute.
        const TickText endTime = (step ? TextOfStep(*step) == TickText::Seconds : t1 - t0 < Minute)
                                     ? TickText::Seconds
                                     : TickText::Minutes;
        const int timeWidth = TickTextWidth(endTime);
        Text(PL, PB + 6, DateText(t0), AxisColour);
        Text(PL, PB + 15, TickLabel(t0, endTime), AxisColour);
        TextEndingAt(PR, PB + 6, DateText(t1), AxisColour);
        TextEndingAt(PR, PB + 15, TickLabel(t1, endTime), AxisColour);
        TextRow dates(TickGap), times(TickGap);
        dates.Take(PL, PL + 79);
        dates.Take(PR - 79, PR);
        times.Take(PL, PL + timeWidth - 1);
        times.Take(PR + 1 - timeWidth, PR);
        if (!step)
            return;
        // The ticks' labels on the second row, where the ends take less room.
        const TickText text = TextOfStep(*step);
        const std::vector<int64_t> ticks =
            TicksBetween(*step, t0, t1, MaxTicks).value_or(std::vector<int64_t>());
        for (const int64_t tick : ticks) {
            const int x = X(tick);
            LineOf(x, PB - 4, x, PB - 1, AxisColour);
            Label(times, x, PB + 15, TickLabel(tick, text));
            // A new day among the times: its date above.
            if ((text == TickText::Seconds || text == TickText::Minutes) && tick % Day == 0)
                Label(dates, x, PB + 6, TickLabel(tick, TickText::Days));
        }
    }

    // A tick's label centred on its x, where it stays clear of the others on its row.
    void Label(TextRow &row, int x, int y, const std::string &text) const {
        const int left = x - 4 * int(text.size()), right = left + 8 * int(text.size()) - 1;
        if (left < PL || right > PR || !row.Free(left, right))
            return;
        row.Take(left, right);
        Text(left, y, text, AxisColour);
    }

    // The smallest step whose ticks stand a label and a gap apart; none when even the largest
    // puts them closer.
    std::optional<TimeStep> StepBetween(int64_t t0, int64_t t1) const {
        for (const TimeStep &step : time_axis::TimeSteps()) {
            const std::optional<std::vector<int64_t>> ticks = TicksBetween(step, t0, t1, MaxTicks);
            if (!ticks)
                continue;
            const int room = TickTextWidth(TextOfStep(step)) + TickGap;
            bool apart = true;
            for (std::size_t i = 1; i < ticks->size() && apart; ++i)
                apart = X((*ticks)[i]) - X((*ticks)[i - 1]) >= room;
            if (apart)
                return step;
        }
        return std::nullopt;
    }

    void DrawChanges(const std::vector<Change> &changes) const {
        // Labels on three rows; a label takes the first row where it touches no other, and one that
        // finds none is left out.
        std::vector<TextRow> rows(3, TextRow(4));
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
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&](const TextRow &r) { return r.Free(left, right); });
            // Changes too close together for three rows keep their line without a label, rather
            // than a label written over another.
            if (text.empty() || row == rows.end())
                continue;
            row->Take(left, right);
            // On a box of the panel's colour, which cuts the other changes' lines: a label is
            // seen beside its own line only.
            const int top = PT + 2 + 10 * int(row - rows.begin());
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
        // Each drive's line joins its runs in turn, across other drives' runs between them, and
        // breaks where one of its runs has no figure.
        std::vector<std::optional<std::size_t>> before; // each drive's run before
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const std::size_t drive = runs[i].Drive;
            if (drive >= before.size())
                before.resize(drive + 1);
            if (const std::optional<std::size_t> b = before[drive];
                b && points[*b].Plotted && points[i].Plotted)
                LineOf(X(runs[*b].Seconds), Y(points[*b].Figure), X(runs[i].Seconds),
                       Y(points[i].Figure), DriveColour(drive));
            before[drive] = i;
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (!points[i].Plotted)
                continue;
            const int x = X(runs[i].Seconds), y = Y(points[i].Figure);
            if (points[i].Disturbed)
                DisturbedMark(x, y, DriveColour(runs[i].Drive));
            else
                MeasuredMark(x, y, DriveColour(runs[i].Drive));
        }
    }

    static constexpr int TickGap = 8;
    static constexpr std::size_t MaxTicks = 320;

    Rect frame;
    // The runs and the label are borrowed, so both must outlive the panel, which reads them again
    // while drawing.
    const std::vector<Run> &runs;
    const std::string &label;
    const int PL, PR, PT, PB;
    std::vector<Point> points;
    Scale scale;
};

Rect PanelFrame(std::size_t k, std::size_t count, const Layout &layout) {
    const int columns = count == 1 ? 1 : 2;
    const int rows = int((count + columns - 1) / columns);
    const int width = (632 - 6 * (columns - 1)) / columns;
    const int height = (layout.PanelBottom - 23 - 6 * (rows - 1)) / rows;
    const int left = 4 + int(k % columns) * (width + 6);
    const int top = 24 + int(k / columns) * (height + 6);
    return {left, top, left + width - 1, top + height - 1};
}

void DrawTitle(std::size_t runs, const std::string &choice) {
    FilledRect({0, 0, 639, 19}, StripColour);
    SetTextStyle(SansSerifFont, HorizDir, 1);
    Text(5, 3, "RUN HISTORY...", TitleColour);
    SetTextStyle(DefaultFont, HorizDir, 1);
    const std::string what =
        "figures against time of " + std::to_string(runs) + (runs == 1 ? " run: " : " runs: ");
    TextEndingAt(634, 6,
                 what + Fitted(choice.empty() ? std::string("all in the history") : choice,
                               634 - 130 - 8 * int(what.size())),
                 White);
}

// A drive's name in the legend: its device whole, its directory's end as far as it fits, and
// its first test file's size.
std::string DriveName(const HistoryEntry &first, int width) {
    const std::string size = ", " + SizeText(first);
    std::string name = first.Device ? *first.Device : std::string("unknown device");
    const int room = width - 8 * int(name.size() + 1 + size.size());
    // Appended piece by piece: GCC 12 takes " " + a string for an overlapping copy.
    if (first.Drive && room >= 24)
        name.append(" ").append(Fitted(*first.Drive, room));
    return Fitted(name.append(size), width);
}

void DrawLegend(const Layout &layout, const std::vector<const HistoryEntry *> &drives) {
    FilledRect({4, layout.LegendTop, 635, 477}, PanelColour);
    SetColor(StripColour);
    Rectangle(4, int16_t(layout.LegendTop), 635, 477);
    const int y = layout.LegendTop + 8;
    MeasuredMark(14, y, AxisColour);
    Text(22, y - 3, "measured", AxisColour);
    DisturbedMark(110, y, AxisColour);
    Text(118, y - 3, "disturbed (stopped)", AxisColour);
    for (int row = y - 5; row <= y + 5; row += 2)
        PutPixel(284, int16_t(row), ChangeColour);
    Text(290, y - 3, "new test file size", AxisColour);
    TextEndingAt(628, y - 3, "times in UTC", AxisColour);

    // Two drives a row: a piece of its line with a mark in its colour, then its name.
    const std::size_t shown = std::min(drives.size(), ColouredDrives);
    for (std::size_t d = 0; d < shown + (drives.size() > shown); ++d) {
        const int left = 10 + 314 * int(d % 2), row = y + 10 + 10 * int(d / 2);
        const uint16_t colour = DriveColour(d);
        LineOf(left, row, left + 16, row, colour);
        MeasuredMark(left + 8, row, colour);
        const std::string name = d < shown
                                     ? DriveName(*drives[d], 314 - 24 - 8)
                                     : std::to_string(drives.size() - shown) + " other drives";
        Text(left + 24, row - 3, name, AxisColour);
    }
}

} // namespace

std::string PlotHistory(const std::vector<HistoryEntry> &entries, const std::string &pngPath,
                        const std::string &choice) {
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
    const std::vector<const HistoryEntry *> drives = NumberDrives(runs);
    const std::vector<Change> changes = ChangesOf(runs);
    const Layout layout = LayoutFor(drives.size());

    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    {
        const DrawingBatch batch;
        FilledRect({0, 0, ScreenWidth - 1, ScreenHeight - 1}, Screen);
        DrawTitle(runs.size(), choice);
        DrawLegend(layout, drives);
        for (std::size_t k = 0; k < labels.size(); ++k)
            Panel(PanelFrame(k, labels.size(), layout), runs, labels[k]).Draw(changes);
    }
    if (!SaveFramebufferPng(pngPath))
        return "the plot could not be written to " + Printable(pngPath);
    return {};
}
