// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests as a test of the table.
#include "bench/device_run.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "bench/device/device_json.h"
#include "bench/history_line.h"
#include "bench/run_facts.h"
#include "bench/transfer.h"
#include "platform/machine/progress.h"
#include "platform/runtime/options/settings.h"

namespace {

// Runs the device tests once and turns the outcome into progress captions, history figures and
// door rows. MeasureDeviceRun fills the objects below: it takes the settings, hands runProgress to
// the engine and keeps the result in lastRun. EntryOfDeviceRun and ShowLastDeviceRun read lastRun
// afterwards, so a measuring has to come first for them to have figures. Both convert through
// HistoryFigureOf, which keeps the door and the history in agreement.
device::DeviceRun lastRun;
// DeviceProgressFraction takes the pass duration from here and not from its reading, so its answer
// fits only a reading of the run these settings started.
device::Settings runSettings;
device::Progress runProgress;

// The bar's share of the preparing of the file, which is not timed and is quick beside the jobs.
constexpr double PreparingShare = 0.05;

FigureMark MarkOf(device::Mark mark) {
    switch (mark) {
    case device::Mark::Measured:
        return FigureMark::Measured;
    case device::Mark::NotTested:
        return FigureMark::NotTested;
    case device::Mark::Failed:
        return FigureMark::Failed;
    case device::Mark::Stopped:
        break;
    }
    // Stopped leaves the switch by its break. With no default label, a compiler can warn when an
    // enumerator added to device::Mark has no case here.
    return FigureMark::Stopped;
}

// Rounds up, so a running pass does not show zero early: 1 ns reads "1 s left", 11 200 000 000 ns
// reads "12 s left", and only 0 reads "0 s left".
std::string Seconds(uint64_t nanoseconds) {
    return std::to_string((nanoseconds + 999999999) / 1000000000) + " s left";
}

} // namespace

device::Settings DeviceSettingsNow() {
    device::Settings settings;
    uint64_t bytes = 0;
    // A value that does not parse leaves the field as the Settings constructor set it; the same
    // holds for the passes and the duration below.
    if (ParseDeviceSize(SettingValue(Setting::DeviceSize), bytes))
        settings.FileBytes = bytes;
    int passes = 0;
    if (ParseDevicePasses(SettingValue(Setting::DevicePasses), passes))
        settings.Passes = uint16_t(passes);
    double seconds = 0;
    // Rounded to the nearest nanosecond, because a floating-point product can land just below the
    // whole number and a plain cast would cut it down: 2.5 gives 2 500 000 000.
    if (ParseDeviceDuration(SettingValue(Setting::DeviceDuration), seconds))
        settings.PassDuration = std::chrono::nanoseconds(int64_t(std::llround(seconds * 1e9)));
    if (SettingValue(Setting::Engine) == "threads")
        settings.Engine = device::EngineChoice::Threads;
    return settings;
}

std::string DeviceProgressText(const device::Progress::Reading &reading, bool brief) {
    using device::Stage;
    // Idle is captioned like Preparing, so a reading taken before the engine has set a stage still
    // gives a text.
    if (reading.Now == Stage::Preparing || reading.Now == Stage::Idle) {
        char text[96];
        if (brief) {
            std::snprintf(text, sizeof text, "preparing %" PRIu64 " / %" PRIu64 " MiB",
                          reading.PreparedBytes >> 20, reading.FileBytes >> 20);
            return text;
        }
        std::snprintf(text, sizeof text,
                      "preparing korvena-device.tmp  %" PRIu64 " / %" PRIu64 " bytes",
                      reading.PreparedBytes, reading.FileBytes);
        return text;
    }
    // Done, or a job index outside the table, gives an empty text. Both lookups in Jobs below rely
    // on this check.
    if (reading.Now != Stage::Measuring || reading.Job < 0 ||
        std::size_t(reading.Job) >= device::Jobs.size())
        return "";
    if (brief)
        return std::string(device::Jobs[std::size_t(reading.Job)].Label) + ", pass " +
               std::to_string(reading.Pass) + "/" + std::to_string(reading.Passes) + ", " +
               Seconds(reading.NanosecondsLeft);
    return std::string(device::Jobs[std::size_t(reading.Job)].Label) + "  job " +
           std::to_string(reading.JobNumber) + " of " + std::to_string(reading.JobsToRun) +
           "  pass " + std::to_string(reading.Pass) + " of " + std::to_string(reading.Passes) +
           "  " + Seconds(reading.NanosecondsLeft);
}

double DeviceProgressFraction(const device::Progress::Reading &reading) {
    using device::Stage;
    if (reading.Now == Stage::Done)
        return 1;
    // Covers Idle as well as Preparing. A quarter of the file written gives 0.05 x 0.25 = 0.0125;
    // a file size of 0, not known yet, gives 0 instead of a division by zero.
    if (reading.Now != Stage::Measuring)
        return reading.FileBytes == 0
                   ? 0
                   : PreparingShare * double(reading.PreparedBytes) / double(reading.FileBytes);
    // The nominal time of all passes together. With 8 jobs of 5 passes of 5 s it is 200 s; 50 s
    // left then means 0.75 measured, and the bar stands at 0.05 + 0.95 x 0.75 = 0.7625.
    const double total =
        double(reading.JobsToRun) * reading.Passes * double(runSettings.PassDuration.count());
    if (total <= 0)
        return PreparingShare;
    // The inner minimum holds the bar at the preparing share when the time left exceeds the
    // nominal total; without it the bar would fall back.
    const double measured = 1.0 - std::min(1.0, double(reading.NanosecondsLeft) / total);
    return PreparingShare + (1.0 - PreparingShare) * measured;
}

uint16_t MeasureDeviceRun(char letter, const std::function<void(const RunTimeError &)> &onFailure) {
    // Taken before the caption is installed, since the caption's fraction divides by the pass
    // duration.
    runSettings = DeviceSettingsNow();
    progress::BeginCaptionedRun(DoorProgressArea(), [] {
        const device::Progress::Reading reading = runProgress.Read();
        return progress::Caption{DeviceProgressText(reading), DeviceProgressText(reading, true),
                                 DeviceProgressFraction(reading)};
    });
    // Stopping is allowed just around the engine's call, which is handed the stop flag to look at.
    progress::AllowStop(true);
    lastRun = device::RunDeviceTests(letter, runSettings, runProgress, progress::detail::StopAsked);
    progress::AllowStop(false);
    progress::EndRun();
    if (!lastRun.Failure)
        return 0;
    // The default argument is an empty function, and calling an empty std::function throws.
    if (onFailure)
        onFailure(*lastRun.Failure);
    return lastRun.Failure->Code;
}

// The reference is to the one kept run, which the next MeasureDeviceRun overwrites; copy it to
// hold on to a result.
const device::DeviceRun &LastDeviceRun() { return lastRun; }

HistoryFigure HistoryFigureOf(const device::Figure &figure) {
    HistoryFigure out;
    out.Label = figure.Label;
    out.Mark = MarkOf(figure.FigureMark);
    const bool measured = out.Mark == FigureMark::Measured;
    // A figure with another mark leaves these values unset, so a stopped or failed job is not
    // recorded as a speed of zero.
    if (measured) {
        out.BytesPerSecond = figure.BytesPerSecond;
        out.Seconds = figure.Seconds;
        out.Iops = figure.Iops;
        out.Bytes = int64_t(figure.Bytes);
        out.Ios = int64_t(figure.Ios);
    }
    out.BlockBytes = figure.BlockBytes;
    out.QueueDepth = figure.QueueDepth;
    out.Threads = figure.Threads;
    out.Direct = figure.Direct;
    // An engine without a name stays unset, and DeviceDoorFiguresOf then passes over it when it
    // looks for the name to show.
    if (!figure.Engine.empty())
        out.Engine = std::string(figure.Engine);
    // The rest as FigureJson writes it, with the numbers it rounds rounded as it does.
    const nlohmann::ordered_json json = device::FigureJson(figure);
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    // Splits the JSON in two: a key with a field of its own in the history stays out of Details,
    // so it is not stored twice. Of those keys, iops and seconds overwrite the values set above,
    // and a null clears them.
    for (const auto &[key, value] : json.items())
        if (!IsHistoryFigureKey(key))
            details[key] = value;
        else if (key == "iops" || key == "seconds")
            (key == "iops" ? out.Iops : out.Seconds) =
                value.is_null() ? std::nullopt : std::optional<double>(value.get<double>());
    out.Details = details.dump();
    return out;
}

// The drive facts come from the letter passed in, not from lastRun, so the caller must give the
// letter that was measured.
HistoryEntry EntryOfDeviceRun(char letter, std::string_view program) {
    const uint16_t error = lastRun.Failure ? lastRun.Failure->Code : 0;
    HistoryEntry entry;
    entry.Test = DeviceTestName;
    entry.Kind = "full";
    PutRunFacts(entry, program);
    PutDriveFacts(entry, letter);
    entry.FileBytes = int64_t(lastRun.FileBytes);
    entry.Error = error;
    if (error != 0)
        entry.ErrorText = DosErrorText(error, letter);
    for (const device::Figure &figure : lastRun.Figures)
        entry.Figures.push_back(HistoryFigureOf(figure));
    return entry;
}

DeviceDoorFigures DeviceDoorFiguresOf(const HistoryEntry &entry) {
    DeviceDoorFigures figures;
    bool engineSeen = false;
    // Walks the jobs and not the entry, so the rows keep the order of Jobs whatever order the
    // figures have. A job without a figure keeps its label and the default mark, NotTested. Should
    // a label occur twice, the later figure fills the row.
    for (std::size_t row = 0; row < device::Jobs.size(); ++row) {
        const device::Job &job = device::Jobs[row];
        DeviceDoorRow &shown = figures.Rows[row];
        shown.Label = job.Label;
        shown.IsWrite = job.Direction == device::Operation::Write;
        for (const HistoryFigure &figure : entry.Figures) {
            if (figure.Label != job.Label)
                continue;
            shown.Mark = figure.Mark;
            shown.BytesPerSecond = double(figure.BytesPerSecond.value_or(0));
            shown.Iops = figure.Iops.value_or(0);
            // One buffered figure is enough to call the whole run buffered; a figure that does not
            // say leaves this as it is.
            if (figure.Direct && !*figure.Direct)
                figures.Direct = false;
            // The first engine met in job order names the run. When no figure has one, the default
            // of DeviceDoorFigures stands.
            if (figure.Engine && !engineSeen) {
                figures.Engine = *figure.Engine;
                engineSeen = true;
            }
        }
    }
    return figures;
}

void ShowLastDeviceRun() {
    // Only the figures are filled in, because DeviceDoorFiguresOf reads nothing else of an entry.
    HistoryEntry entry;
    for (const device::Figure &figure : lastRun.Figures)
        entry.Figures.push_back(HistoryFigureOf(figure));
    ShowDeviceResultsDoor(DeviceDoorFiguresOf(entry));
}
