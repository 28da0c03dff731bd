// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests' engine run for real on a directory (as drive C:), for measuring it against
// fio and the least loop (bench/device/compare-fio.sh runs it so): a table of the figures, or with
// --json every figure as the history keeps it and the run's facts. Ctrl+C stops the run as Esc
// does; the figures so far are printed.
//
//   bench_device [--size N[K|M|G]] [--passes N] [--duration S] [--engine io_uring|threads]
//                [--job LABEL]... [--json] DIR
#include <getopt.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bench/device/device_json.h"
#include "bench/device/device_tests.h"
#include "bench/device/engine.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/error_report.h"
#include "platform/runtime/files/files.h"

namespace {

// Turns the command line into one device::Settings, runs the tests on the calling thread while a
// second thread may draw progress, then prints the figures and, after them, a failure if there was
// one. This flag carries a signal into the run: OnSignal sets it, RunDeviceTests is handed it, and
// main never reads it, so a stopped run goes through the same printing as a full one.
std::atomic<bool> stopAsked{false};

// Does nothing but an atomic store, since printing, allocating or locking inside a signal handler
// could deadlock with the code it interrupted.
void OnSignal(int) { stopAsked.store(true); }

// Exits with 2, as a rejected setting does, while a failed run gives 1. Because it never returns,
// callers need no fallback after it.
[[noreturn]] void Usage(const char *program) {
    std::fprintf(stderr,
                 "usage: %s [--size N[K|M|G]] [--passes N] [--duration S] "
                 "[--engine io_uring|threads] [--job LABEL]... [--json] DIR\n",
                 program);
    std::exit(2);
}

// Reads a decimal number with at most one suffix letter: "64M" gives 64 << 20 = 67108864, while
// "64MB" is refused because the B is left over. Text with no number leaves bytes untouched, but
// trailing text is noticed only after bytes is written, so use it only on true.
bool ParseSize(const char *text, uint64_t &bytes) {
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text)
        return false;
    unsigned shift = 0;
    if (*end == 'K' || *end == 'k')
        shift = 10;
    else if (*end == 'M' || *end == 'm')
        shift = 20;
    else if (*end == 'G' || *end == 'g')
        shift = 30;
    // A nonzero shift means a suffix letter was matched and has to be stepped over before the
    // end-of-text test.
    if (shift)
        ++end;
    bytes = uint64_t(value) << shift;
    return *end == 0;
}

// The progress line on a terminal, four times a second.
void ShowProgress(const device::Progress &progress, const std::atomic<bool> &done) {
    while (!done.load()) {
        const auto reading = progress.Read(device::MonotonicNanoseconds());
        // Other stages print nothing and leave the last line standing. Seconds left are rounded
        // up, so 1200000000 ns shows as 2 s and 0 appears only when no time is left.
        if (reading.Now == device::Stage::Preparing)
            std::fprintf(stderr, "\rpreparing %llu / %llu MiB   ",
                         (unsigned long long)(reading.PreparedBytes >> 20),
                         (unsigned long long)(reading.FileBytes >> 20));
        else if (reading.Now == device::Stage::Measuring)
            std::fprintf(stderr, "\r%s  job %d/%d  pass %d/%d  %llu s left   ",
                         std::string(device::Jobs[reading.Job].Label).c_str(), reading.JobNumber,
                         reading.JobsToRun, reading.Pass, reading.Passes,
                         (unsigned long long)((reading.NanosecondsLeft + 999999999) / 1000000000));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // Overwrites 60 columns with blanks and returns to the line start, so later output doesn't
    // land on progress text.
    std::fprintf(stderr, "\r%60s\r", "");
}

} // namespace

int main(int argc, char **argv) {
    device::Settings settings;
    bool json = false;
    bool chosen = false;
    const option options[] = {{"size", required_argument, nullptr, 's'},
                              {"passes", required_argument, nullptr, 'p'},
                              {"duration", required_argument, nullptr, 'd'},
                              {"engine", required_argument, nullptr, 'e'},
                              {"job", required_argument, nullptr, 'j'},
                              {"json", no_argument, nullptr, 'J'},
                              {nullptr, 0, nullptr, 0}};
    // The short option string is empty, so only the long names match; an unknown name or a missing
    // argument comes back as '?' and reaches Usage through default.
    for (int code; (code = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        switch (code) {
        case 's':
            if (!ParseSize(optarg, settings.FileBytes))
                Usage(argv[0]);
            break;
        case 'p':
            settings.Passes = uint16_t(std::atoi(optarg));
            break;
        case 'd':
            // Takes fractions of a second: 0.5 becomes 500000000 ns.
            settings.PassDuration = std::chrono::nanoseconds(int64_t(std::atof(optarg) * 1e9));
            break;
        case 'e':
            if (std::strcmp(optarg, "threads") == 0)
                settings.Engine = device::EngineChoice::Threads;
            else if (std::strcmp(optarg, "io_uring") != 0)
                Usage(argv[0]);
            break;
        case 'j': {
            // The first --job empties the set the settings start with and later ones add to it, so
            // two labels run both jobs and a repeated label changes nothing.
            if (!chosen)
                settings.Run.reset();
            chosen = true;
            std::size_t index = 0;
            // The position in Jobs is also the job's bit in settings.Run; reaching the size means
            // that no label matched.
            while (index < device::Jobs.size() && device::Jobs[index].Label != optarg)
                ++index;
            if (index == device::Jobs.size())
                Usage(argv[0]);
            settings.Run.set(index);
            break;
        }
        case 'J':
            json = true;
            break;
        default:
            Usage(argv[0]);
        }
    }
    // Exactly one operand, the directory, must remain after the options.
    if (optind + 1 != argc)
        Usage(argv[0]);
    if (const std::string problem = device::SettingsProblem(settings); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], problem.c_str());
        return 2;
    }
    // Has to come before the run, which reaches the directory only as drive 'c'.
    SetDrive('c', argv[optind]);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    device::Progress progress;
    std::atomic<bool> done{false};
    std::thread shower;
    // With stderr redirected no thread is started, which keeps carriage returns out of logs and
    // leaves shower unjoinable.
    if (isatty(STDERR_FILENO))
        shower = std::thread([&] { ShowProgress(progress, done); });
    const device::DeviceRun run = device::RunDeviceTests('c', settings, progress, stopAsked);
    // Set before the join, or the progress loop would never end. Joining before any output lets
    // the thread wipe its line first, at the cost of up to one 250 ms sleep.
    done.store(true);
    if (shower.joinable())
        shower.join();

    // JSON keeps every figure, including those marked NotTested, which the table leaves out.
    if (json) {
        nlohmann::ordered_json out;
        out["file_bytes"] = run.FileBytes;
        out["direct"] = run.Direct;
        out["engine"] = std::string(run.Engine);
        out["figures"] = nlohmann::ordered_json::array();
        for (const device::Figure &figure : run.Figures)
            out["figures"].push_back(device::FigureJson(figure));
        std::printf("%s\n", out.dump().c_str());
    } else {
        std::printf("%s, %llu MiB file, %s, %s\n", argv[optind],
                    (unsigned long long)(run.FileBytes >> 20), std::string(run.Engine).c_str(),
                    run.Direct ? "direct" : "buffered");
        std::printf("%-18s %10s %11s %10s %10s %10s  %s\n", "job", "MB/s", "IOPS", "mean us",
                    "p99 us", "CPU ns/io", "mark");
        for (const device::Figure &figure : run.Figures) {
            if (figure.FigureMark == device::Mark::NotTested)
                continue;
            std::printf("%-18s %10.1f %11.0f %10.1f %10.1f %10.0f  %s\n",
                        std::string(figure.Label).c_str(), double(figure.BytesPerSecond) / 1e6,
                        figure.Iops, figure.LatencyNs.Mean / 1e3,
                        double(figure.LatencyNs.P99) / 1e3, figure.CpuNanosecondsPerIo,
                        std::string(device::MarkName(figure.FigureMark)).c_str());
        }
    }
    // Reported after the figures, so partial results still appear, and on stderr, so JSON on
    // stdout stays parseable.
    if (run.Failure) {
        std::fprintf(stderr, "%s\n", ErrorLine(*run.Failure).c_str());
        if (!run.Failure->Note.empty())
            std::fprintf(stderr, "%s\n", run.Failure->Note.c_str());
        return 1;
    }
    return 0;
}
