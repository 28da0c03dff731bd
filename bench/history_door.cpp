// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history door.
#include "bench/history_door.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "bench/device_results_door.h"
#include "bench/device_run.h"
#include "bench/devices.h"
#include "bench/results_door.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "platform/runtime/drives/drive_detection.h"
#include "platform/runtime/drives/drives.h"

namespace {
constexpr int16_t FirstRowTop = HistoryDoorFirstRowTop, RowPitch = HistoryDoorRowPitch;
constexpr int16_t BarHeight = HistoryDoorBarHeight, BarLeft = HistoryDoorBarLeft;
constexpr int64_t LongestBar = HistoryDoorLongestBar;
constexpr std::size_t ShownName = 48; // the end of a long device name or path
constexpr std::size_t HeadChars = 71; // what the line under the title holds in the 8 x 8 font

// The device tests' figure the door shows of their runs.
constexpr std::string_view DeviceFirstLabel = device::Jobs[0].Label;

bool IsDeviceRun(const HistoryEntry &entry) { return entry.Test == DeviceTestName; }

bool OfKey(const HistoryEntry &entry, const HistoryKey &key) {
    if (entry.Test != key.Test && (key.KeyTest.empty() || entry.Test != key.KeyTest))
        return false;
    if (!key.Device.empty())
        return entry.Device == key.Device;
    return !key.Drive.empty() && !entry.Device && entry.Drive == key.Drive;
}

std::string Shortened(const std::string &name, std::size_t shown = ShownName) {
    shown = std::max<std::size_t>(shown, 12);
    return name.size() <= shown ? name : "..." + name.substr(name.size() - shown + 3);
}

// The door's line under its title, or the only thing it says when it has no runs to show.
void Say(const std::string &text) {
    SetColor(Black);
    OutTextXY(25, HistoryDoorHeadTop, text);
}

// The run's figure of the door's first row, found by its label; a run that names none (its labels
// written otherwise) by its place.
const HistoryFigure *FirstRow(const HistoryEntry &entry, const DoorTest &test) {
    if (entry.Figures.empty())
        return nullptr;
    const std::string_view first = IsDeviceRun(entry) ? DeviceFirstLabel
                                   : test.Labels      ? test.Labels[0]
                                                      : std::string_view();
    if (!first.empty())
        for (const HistoryFigure &figure : entry.Figures)
            if (figure.Label == first)
                return &figure;
    return &entry.Figures[0];
}

// The figure a bar is drawn for: none for a disturbed one, which is not the device's.
std::optional<int64_t> BarFigure(const HistoryFigure *figure) {
    if (!figure || figure->Mark == FigureMark::Disturbed)
        return std::nullopt;
    return figure->BytesPerSecond;
}

RowMark MarkOf(const HistoryFigure *figure) {
    if (figure && figure->Mark == FigureMark::Stopped)
        return RowMark::Stopped;
    if (figure && figure->Mark == FigureMark::Disturbed)
        return RowMark::Disturbed;
    return RowMark::Measured;
}
} // namespace

DoorTest DoorTestOf(std::string_view mode) {
    const BenchTest *test = TestOfMode(mode);
    if (!test)
        return {mode, nullptr};
    return {test->Name, test->Labels.data()};
}

HistoryKey HistoryKeyOf(std::string_view mode) {
    const std::string directory = DriveDirectory(DeviceDrive(mode));
    const drives::BlockDevice medium =
        drives::DeviceOfDirectory(directory, drives::CurrentDriveSources());
    const BenchTest *test = TestOfMode(mode);
    return {std::string(DoorTestOf(mode).Name), test ? std::string(test->KeyTest) : std::string(),
            medium.Device, medium.Device.empty() ? directory : std::string()};
}

std::vector<HistoryEntry> RunsOfDoor(const std::vector<HistoryEntry> &entries,
                                     const HistoryKey &key, std::size_t count) {
    std::vector<HistoryEntry> runs;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (OfKey(*entry, key))
            runs.push_back(*entry);
    // A time that is none sorts as the oldest.
    auto seconds = [](const HistoryEntry &e) { return EntrySeconds(e).value_or(INT64_MIN); };
    std::stable_sort(runs.begin(), runs.end(), [&](const HistoryEntry &a, const HistoryEntry &b) {
        return seconds(a) > seconds(b);
    });
    if (runs.size() > count)
        runs.resize(count);
    return runs;
}

std::string RunLabel(const HistoryEntry &entry) {
    const std::string &t = entry.Time; // 2026-12-25T01:30:00Z
    const std::string when = t.size() >= 16 ? t.substr(0, 10) + " " + t.substr(11, 5) : t;
    return when + " " + (IsDeviceRun(entry) ? std::string("dev") : entry.Kind);
}

void ShowHistoryDoor(std::string_view mode) {
    DrawFiguresFrame("RUN HISTORY DOOR...");
    const DoorTest test = DoorTestOf(mode);
    const HistoryKey key = HistoryKeyOf(mode);
    const std::string &fullName = key.Device.empty() ? key.Drive : key.Device;
    const std::string name = Shortened(fullName);
    const std::string path = HistoryFile();
    const HistoryReading reading = path.empty() ? HistoryReading{} : ReadHistory(path);
    const std::vector<HistoryEntry> runs = RunsOfDoor(reading.Entries, key);
    const bool deviceRuns = std::any_of(runs.begin(), runs.end(), IsDeviceRun);
    const std::string firstLabel(test.Labels ? test.Labels[0] : std::string_view());
    // Both figures named when device runs are among the rows, "dev" saying which is theirs.
    const std::string figures =
        deviceRuns ? firstLabel + " and dev " + std::string(DeviceFirstLabel) : firstLabel;
    const std::string rest = ": " + figures + ", newest first (UTC)";
    if (path.empty())
        Say("The history is off (KORVENA_HISTORY=off).");
    else if (!reading.Error.empty())
        Say("The history cannot be read: " + Shortened(reading.Error));
    else if (runs.empty())
        Say("No " + key.Test + " runs of " + name + " in the history yet.");
    else
        Say(Shortened(fullName, std::min(ShownName, HeadChars - rest.size())) + rest);

    // Each figure's bars to the largest of its own: a floppy's would vanish beside a disk's.
    int64_t largest[2] = {1, 1}; // the door's own test's, the device runs'
    for (const HistoryEntry &run : runs) {
        int64_t &own = largest[IsDeviceRun(run)];
        own = std::max(own, BarFigure(FirstRow(run, test)).value_or(0));
    }
    for (std::size_t k = 0; k < runs.size(); ++k)
        DrawFigureLabel(int16_t(FirstRowTop + RowPitch * k), RunLabel(runs[k]));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const HistoryFigure *row = FirstRow(runs[k], test);
        const std::optional<int64_t> figure = BarFigure(row);
        const RowMark mark = MarkOf(row);
        // No figure (not tested, failed, stopped): the empty row's bar and "Not tested" or
        // "Stopped"; a disturbed one says so on the empty row's bar.
        const int64_t shown = row ? row->BytesPerSecond.value_or(0) : 0;
        const bool device = IsDeviceRun(runs[k]);
        const std::string text = device && figure ? std::string(DeviceFirstLabel) + " " +
                                                        DeviceMegabytesText(double(*figure))
                                                  : std::string(FigureText(shown, mark).View());
        SetFillStyle(SolidFill, device ? HistoryDoorDeviceColour : HistoryDoorRunColour);
        DrawFigureBar(int16_t(FirstRowTop + RowPitch * k), BarHeight, BarLeft,
                      figure ? *figure * LongestBar / largest[device] : 0, text);
    }
    SetFillStyle(SolidFill, HistoryDoorRunColour);
    SetTextStyle(SansSerifFont, HorizDir, 1);
    SetColor(Yellow);
    OutTextXY(150, 372, "Press Space to leave");

    // Keys typed before the door was seen are not its answer.
    DropWaitingKeys();
    while (ReadKey() != ' ') {
    }
}
