// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests' run: the drive held, the file made and written whole (untimed), then each job
// asked for, reads first, as passes of the set duration on the engine chosen; the best pass is
// the job's figure. Errors and stops end the run with the figures so far.
#include "bench/device/device_tests.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <source_location>

#include "bench/device/device_file.h"
#include "bench/device/engine.h"
#include "platform/runtime/drives/drive_hold.h"
#include "platform/runtime/drives/files_beneath.h"
#include "platform/runtime/files/files.h"

namespace device {

namespace {

// The file is written whole as a sequential write at depth 8: the quickest way in for any drive.
constexpr Job PreparingJob = {"", Pattern::Sequential, Operation::Write, SequentialBlockBytes, 8};

// What the steps of one run share. Apart from FileBytes the members are references, so the file,
// settings, progress and stop flag must outlive it; Measure builds it as a temporary for the
// length of RunJobs.
struct RunContext {
    DeviceFile &File;
    const Settings &Chosen;
    Progress &Shown;
    const std::atomic<bool> &Stop;
    uint64_t FileBytes;
};

// The engine's runner for job: the first engine of the choice that can run here.
std::unique_ptr<JobRunner> StartJob(const RunContext &run, const Job &job,
                                    const EngineOps *&engine) {
    // The order of Engines is the order of preference. A choice of Threads skips the others; with
    // any other choice an engine that fails to start is passed over and its error code dropped,
    // since the next one may still work.
    for (const EngineOps *candidate : Engines) {
        if (run.Chosen.Engine == EngineChoice::Threads && candidate != &ThreadsEngine)
            continue;
        int error = 0;
        if (auto runner = candidate->Start(run.File.Handle(), job, error)) {
            engine = candidate;
            return runner;
        }
    }
    RaiseRunError(DosErrorCode::HardwareFailure); // the threads engine always starts
}

// The pass's failure as the file's run-time error.
void CheckOutcome(const RunContext &run, const Job &job, const PassOutcome &outcome) {
    const bool reading = job.Direction == Operation::Read;
    const char *operation = reading ? "read" : "write";
    // The system's error goes first because it says more than a short transfer does. Raise doesn't
    // return, so at most one of the two is reported.
    if (outcome.Error != 0)
        run.File.Raise(files::ErrorFromErrno(outcome.Error, reading), operation);
    if (outcome.Short) // the file was shortened under the run, or the drive filled
        run.File.Raise(reading ? DosErrorCode::DiskReadError : DosErrorCode::DiskWriteError,
                       operation);
}

// Writes the whole file with incompressible bytes and flushes it; the engine that did it is the
// run's. Null when a stop came first.
const EngineOps *Prepare(const RunContext &run) {
    run.Shown.Preparing();
    const EngineOps *engine = nullptr;
    const std::unique_ptr<JobRunner> runner = StartJob(run, PreparingJob, engine);
    PassRequest request;
    request.FileBytes = run.FileBytes;
    // This pass ends by its count of requests, not by time: the jobs after it need the whole file
    // written.
    request.RequestLimit = run.FileBytes / SequentialBlockBytes;
    // Flushed here, so that the preparing writes don't still wait in the page cache when the first
    // job is timed.
    request.SyncAtEnd = true;
    request.Stop = &run.Stop;
    // The runner counts into the progress object directly, which lets a reader see the bytes grow
    // while the pass runs.
    request.Moved = &run.Shown.PreparedCounter();
    const auto outcome = std::make_unique<PassOutcome>();
    runner->RunPass(request, *outcome);
    CheckOutcome(run, PreparingJob, *outcome);
    // The outcome was checked first, so an error in a stopped pass is thrown rather than taken for
    // a stop.
    return outcome->Stopped ? nullptr : engine;
}

int64_t BytesPerSecond(uint64_t bytes, uint64_t nanoseconds) {
    // Worked in double because bytes times 1e9 would overflow 64 bits beyond about 18.4 GB.
    // 1073741824 bytes in 2000000000 ns give 536870912; a time of 0 gives 0 instead of a division
    // by zero.
    return nanoseconds ? int64_t(std::llround(double(bytes) * 1e9 / double(nanoseconds))) : 0;
}

// Mixes two sources: bytes, requests, time, rates and latency come from the best pass alone, while
// median, spread and CPU cost cover all passes of the job. figure.Passes must hold at least one
// entry, which the lower limit in SettingsProblem ensures.
void Summarise(Figure &figure, const PassOutcome &best, uint64_t cpu, uint64_t ios) {
    figure.FigureMark = Mark::Measured;
    figure.Bytes = best.Bytes;
    figure.Ios = best.Ios;
    figure.Seconds = double(best.Nanoseconds) / 1e9;
    figure.BytesPerSecond = BytesPerSecond(best.Bytes, best.Nanoseconds);
    figure.Iops = best.Nanoseconds ? double(best.Ios) * 1e9 / double(best.Nanoseconds) : 0;
    std::vector<int64_t> sorted = figure.Passes;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    // An even count takes the mean of the middle two: passes 500, 520, 480, 540 sort to 480, 500,
    // 520, 540, so the median is 510 and the spread 60 / 510, about 0.118.
    figure.Median = sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    figure.Spread =
        figure.Median ? double(sorted.back() - sorted.front()) / double(figure.Median) : 0;
    const LatencyHistogram &latency = best.Latency;
    // Percentiles are asked for as fractions, 999 of 1000 being p99.9, the tail that p99 still
    // hides.
    figure.LatencyNs = {latency.Mean(), latency.Percentile(1, 2), latency.Percentile(99, 100),
                        latency.Percentile(999, 1000), latency.Max()};
    figure.CpuNanosecondsPerIo = ios ? double(cpu) / double(ios) : 0;
}

// One job's passes; false when a stop ended it first (its passes so far kept, no figure).
bool RunJob(const RunContext &run, int index, int number, Figure &figure) {
    const Job &job = Jobs[index];
    const EngineOps *engine = nullptr;
    const std::unique_ptr<JobRunner> runner = StartJob(run, job, engine);
    // Set before the first pass, so a job that is stopped or fails later still names the engine it
    // ran on.
    figure.Engine = engine->Name;
    // The threads engine is counted as one thread per outstanding request, so depth 32 gives 32;
    // the others count as one thread whatever the depth.
    figure.Threads = engine == &ThreadsEngine ? job.QueueDepth : 1;
    const bool random = job.Access == Pattern::Random;
    // Two outcomes, each with its histogram: the best so far and the pass running.
    auto best = std::make_unique<PassOutcome>(), current = std::make_unique<PassOutcome>();
    // Needed because a first pass whose figure is 0 wouldn't beat the empty outcome's 0, yet it
    // must still become the best.
    bool measured = false;
    uint64_t cpu = 0, ios = 0;
    std::random_device seeds;
    for (int pass = 1; pass <= run.Chosen.Passes; ++pass) {
        if (run.Stop.load(std::memory_order_relaxed))
            return false;
        // Done before each pass, since the previous one may have left pages in the cache that a
        // buffered read would be served from.
        run.File.ReadyForPass(random);
        PassRequest request;
        request.FileBytes = run.FileBytes;
        // Each random pass draws its own seed, so no pass repeats the places of the one before
        // except by chance. It is recorded only once the pass has finished, which keeps Seeds and
        // Passes in step.
        request.Seed = random ? uint32_t(seeds()) : 0;
        request.DurationNanoseconds = uint64_t(run.Chosen.PassDuration.count());
        request.SyncAtEnd = job.Direction == Operation::Write;
        // ReadyForPass drops the cache only at the start; a buffered pass that comes back to a
        // block would otherwise read memory and not the device.
        request.DropEachRead = job.Direction == Operation::Read && !run.File.Direct();
        request.Stop = &run.Stop;
        *current = PassOutcome();
        // The outcome was reset just above because after a swap it holds an earlier pass. The
        // start is taken on the monotonic clock, and Progress::Read must be given the time of the
        // same clock.
        run.Shown.PassBegins(index, number, pass, MonotonicNanoseconds());
        runner->RunPass(request, *current);
        CheckOutcome(run, job, *current);
        if (current->Stopped)
            return false;
        figure.Passes.push_back(BytesPerSecond(current->Bytes, current->Nanoseconds));
        if (random)
            figure.Seeds.push_back(request.Seed);
        cpu += current->CpuNanoseconds;
        ios += current->Ios;
        // Strictly greater, so a tie keeps the earlier pass: of 500, 520, 520 the second stays.
        // The swap exchanges pointers, not the histograms.
        if (!measured || figure.Passes.back() > BytesPerSecond(best->Bytes, best->Nanoseconds)) {
            std::swap(best, current);
            measured = true;
        }
    }
    Summarise(figure, *best, cpu, ios);
    return true;
}

std::string RemovalNote(Removal removal) {
    const std::string name(FileName);
    // Failed leaves the switch for the last return. Gone gives no text, as there is nothing to
    // tell.
    switch (removal) {
    case Removal::Removed:
        return "The file " + name + " was removed.";
    case Removal::Replaced:
        return "Nothing was removed: " + name + " is no longer the device tests' file.";
    case Removal::Gone:
        return {};
    case Removal::Failed:
        break;
    }
    return "The file " + name + " could not be removed.";
}

// The jobs asked for, reads first; false when a stop ended them.
bool RunJobs(const RunContext &run, DeviceRun &result) {
    const EngineOps *engine = Prepare(run);
    if (!engine)
        return false;
    result.Engine = engine->Name;
    int number = 0;
    // RunOrder holds indexes into Jobs, and the figures are stored by that index, so the results
    // keep the order of Jobs whatever order they ran in. The number shown counts only the chosen
    // jobs.
    for (const uint8_t index : RunOrder) {
        if (!run.Chosen.Run.test(index))
            continue;
        if (!RunJob(run, index, ++number, result.Figures[index]))
            return false;
    }
    return true;
}

// The measuring itself, on the held drive; the file made, used and removed.
void Measure(char letter, const Settings &settings, Progress &progress,
             const std::atomic<bool> &stop, DeviceRun &result) {
    // Made outside the try: when the constructor throws, no file is left in our hands and no
    // removal note is added.
    DeviceFile file(letter, result.FileBytes);
    result.Direct = file.Direct();
    try {
        // The returned bool isn't needed: a stopped job is left without the Measured mark, and
        // RunDeviceTests reads the stop from that.
        RunJobs({file, settings, progress, stop, result.FileBytes}, result);
    } catch (RunTimeError &error) {
        // Removed before the error travels on, so its note can say what became of the file; the
        // destructor then finds it Gone. The bare throw passes on this same object with the note
        // added.
        const std::string note = RemovalNote(file.Remove());
        error.Note = error.Note.empty() ? note : error.Note + " " + note;
        throw;
    }
    result.FileRemoval = file.Remove();
}

} // namespace

std::string_view MarkName(Mark mark) {
    switch (mark) {
    case Mark::Measured:
        return "measured";
    case Mark::NotTested:
        return "not tested";
    case Mark::Failed:
        return "failed";
    case Mark::Stopped:
        break;
    }
    return "stopped";
}

// The first problem found, worded to complete the sentence "The device tests cannot run: ...";
// empty when the settings can be used.
std::string SettingsProblem(const Settings &settings) {
    if (settings.FileBytes < MinFileBytes || settings.FileBytes > MaxFileBytes)
        return "the file size must be 16M to 64G";
    if (settings.Passes < 1 || settings.Passes > MaxPasses)
        return "the passes must be 1 to 100";
    if (settings.PassDuration <= std::chrono::nanoseconds(0) ||
        settings.PassDuration > MaxPassDuration)
        return "a pass must last more than 0 s and at most 3600 s";
    if (settings.Run.none())
        return "no job is chosen";
    return {};
}

// A RunTimeError doesn't leave this function: it is kept in Failure beside the figures measured
// before it. There is one figure for each entry of Jobs, chosen or not.
DeviceRun RunDeviceTests(char letter, const Settings &settings, Progress &progress,
                         const std::atomic<bool> &stop) {
    DeviceRun result;
    // Rounded down to whole MiB: 100.5 MiB asked for makes a file of 100 MiB.
    result.FileBytes = settings.FileBytes / MiB * MiB;
    for (const Job &job : Jobs) {
        Figure figure;
        figure.Label = job.Label;
        figure.BlockBytes = job.BlockBytes;
        figure.QueueDepth = job.QueueDepth;
        figure.Access = job.Access;
        figure.Direction = job.Direction;
        result.Figures.push_back(std::move(figure));
    }
    // Called before the settings are checked, so that a refused run also goes through Begin and
    // End and a watcher sees it finish.
    progress.Begin(settings, int(settings.Run.count()), result.FileBytes);
    try {
        if (const std::string problem = SettingsProblem(settings); !problem.empty()) {
            RunTimeError error =
                RunError(DosErrorCode::RangeCheck, std::source_location::current());
            error.Note = "The device tests cannot run: " + problem + ".";
            throw error;
        }
        // Lives until the end of the try block, so the drive is still held while Measure removes
        // its file.
        const DriveHold hold(letter); // error 32 while another test holds the drive
        Measure(letter, settings, progress, stop, result);
    } catch (const RunTimeError &error) {
        result.Failure = error;
    }
    for (std::size_t index = 0; index < Jobs.size(); ++index) {
        Figure &figure = result.Figures[index];
        figure.Direct = result.Direct;
        if (figure.FigureMark == Mark::Measured)
            continue;
        // A job that never started takes the engine that prepared the file; one that did start
        // keeps its own.
        if (figure.Engine.empty() && !result.Engine.empty()) {
            figure.Engine = result.Engine;
            figure.Threads = result.Engine == ThreadsEngine.Name ? figure.QueueDepth : 1;
        }
        // With jobs A, B and C chosen and an error in B, A keeps its figure while B and C are both
        // marked failed; after a stop they would be marked stopped.
        if (!settings.Run.test(index))
            figure.FigureMark = Mark::NotTested;
        else
            figure.FigureMark = result.Failure ? Mark::Failed : Mark::Stopped;
    }
    progress.End();
    return result;
}

} // namespace device

namespace device {

void Progress::Begin(const Settings &settings, int jobsToRun, uint64_t fileBytes) {
    jobsToRun_.store(jobsToRun, std::memory_order_relaxed);
    passes_.store(settings.Passes, std::memory_order_relaxed);
    passNanoseconds_.store(uint64_t(std::max<int64_t>(0, settings.PassDuration.count())),
                           std::memory_order_relaxed);
    fileBytes_.store(fileBytes, std::memory_order_relaxed);
    prepared_.store(0, std::memory_order_relaxed);
    job_.store(-1, std::memory_order_relaxed);
    jobNumber_.store(0, std::memory_order_relaxed);
    pass_.store(0, std::memory_order_relaxed);
    // The stage is stored last with release, and Read loads it first with acquire: a reader that
    // sees this stage also sees the values stored before it.
    stage_.store(uint8_t(Stage::Idle), std::memory_order_release);
}

void Progress::Preparing() { stage_.store(uint8_t(Stage::Preparing), std::memory_order_release); }

void Progress::PassBegins(int job, int jobNumber, int pass, uint64_t nowNanoseconds) {
    job_.store(job, std::memory_order_relaxed);
    jobNumber_.store(jobNumber, std::memory_order_relaxed);
    pass_.store(pass, std::memory_order_relaxed);
    passStart_.store(nowNanoseconds, std::memory_order_relaxed);
    stage_.store(uint8_t(Stage::Measuring), std::memory_order_release);
}

void Progress::End() { stage_.store(uint8_t(Stage::Done), std::memory_order_release); }

Progress::Reading Progress::Read(uint64_t nowNanoseconds) const {
    Reading reading;
    reading.Now = Stage(stage_.load(std::memory_order_acquire));
    reading.Job = job_.load(std::memory_order_relaxed);
    reading.JobNumber = jobNumber_.load(std::memory_order_relaxed);
    reading.JobsToRun = jobsToRun_.load(std::memory_order_relaxed);
    reading.Pass = pass_.load(std::memory_order_relaxed);
    reading.Passes = passes_.load(std::memory_order_relaxed);
    reading.PreparedBytes = prepared_.load(std::memory_order_relaxed);
    reading.FileBytes = fileBytes_.load(std::memory_order_relaxed);
    const uint64_t pass = passNanoseconds_.load(std::memory_order_relaxed);
    // Negative counts become 0 before the cast, which would otherwise turn them into huge unsigned
    // numbers.
    const uint64_t passes = uint64_t(std::max(0, reading.Passes));
    const uint64_t jobs = uint64_t(std::max(0, reading.JobsToRun));
    if (reading.Now == Stage::Preparing || reading.Now == Stage::Idle) {
        // The passes alone, without the preparing write: 3 jobs of 5 passes of 5 s give 75 s.
        reading.NanosecondsLeft = jobs * passes * pass;
    } else if (reading.Now == Stage::Measuring) {
        // The passes after this one, and what is left of this one.
        const uint64_t after =
            (jobs - std::min<uint64_t>(jobs, uint64_t(reading.JobNumber))) * passes +
            (passes - std::min<uint64_t>(passes, uint64_t(reading.Pass)));
        const uint64_t end = passStart_.load(std::memory_order_relaxed) + pass;
        // With the same 3 jobs, 2 s into pass 2 of job 1: 2 * 5 + 3 = 13 passes follow, 65 s, and
        // 3 s remain of this one, so 68 s. A pass that overruns its time counts as 0 left, not as
        // a wrapped number.
        reading.NanosecondsLeft = after * pass + (end > nowNanoseconds ? end - nowNanoseconds : 0);
    }
    return reading;
}

} // namespace device
