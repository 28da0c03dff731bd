// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests: the eight jobs (job_plan.h) on one file in a drive's root, through an I/O
// engine (engine.h), each the best of its timed passes, with every pass, its seed and the
// requests' latencies kept. RunDeviceTests is the whole run; the caller shows the figures, keeps
// them in the history and maps its own settings onto Settings.
#pragma once

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/device/clocks.h"
#include "bench/device/job_plan.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/files.h"

namespace device {

inline constexpr uint64_t MiB = uint64_t(1) << 20;
inline constexpr uint64_t GiB = uint64_t(1) << 30;
inline constexpr uint64_t MinFileBytes = 16 * MiB;
inline constexpr uint64_t MaxFileBytes = 64 * GiB;
inline constexpr uint16_t MaxPasses = 100;
inline constexpr std::chrono::nanoseconds MaxPassDuration = std::chrono::hours(1);

enum class EngineChoice : uint8_t {
    Best,    // io_uring, or threads where io_uring cannot be set up
    Threads, // threads, whatever the kernel offers
};

struct Settings {
    // The file's size, MinFileBytes to MaxFileBytes; taken down to whole MiB.
    uint64_t FileBytes = GiB;
    uint16_t Passes = 5; // per job, 1 to MaxPasses
    // Each pass's, above 0 and at most MaxPassDuration.
    std::chrono::nanoseconds PassDuration = std::chrono::seconds(5);
    EngineChoice Engine = EngineChoice::Best;
    std::bitset<Jobs.size()> Run = std::bitset<Jobs.size()>().set(); // which of Jobs run
};

// What is wrong with settings, in a few words ("the file size must be 16M to 64G"), or empty.
std::string SettingsProblem(const Settings &settings);

enum class Mark : uint8_t {
    Measured,
    NotTested, // not asked for in Settings::Run
    Failed,    // the run ended in an error before the job was done
    Stopped,   // stopped before the job was done
};
std::string_view MarkName(Mark mark); // "measured", "not tested", "failed", "stopped"

struct LatencyFigures {
    double Mean = 0; // nanoseconds
    uint64_t P50 = 0, P99 = 0, P99_9 = 0, Max = 0;
};

// One job's figure. The numbers of a measured job are its best pass's; every pass done is in
// Passes, with its seed (random jobs) in Seeds.
struct Figure {
    std::string_view Label;
    Mark FigureMark = Mark::NotTested;
    int64_t BytesPerSecond = 0;
    double Iops = 0;
    uint32_t BlockBytes = 0;
    uint16_t QueueDepth = 0;
    uint16_t Threads = 0; // threads submitting: 1 for io_uring, one per request for threads
    bool Direct =
        false; // O_DIRECT; false: buffered, pages dropped before each pass and after each read
    std::string_view Engine; // "io_uring" or "threads"; empty where the run never chose one
    Pattern Access = Pattern::Sequential;
    Operation Direction = Operation::Read;
    uint64_t Bytes = 0, Ios = 0;    // of the best pass
    double Seconds = 0;             // the best pass's time, first submission to last completion
    std::vector<int64_t> Passes;    // each pass's bytes per second, in the order run
    std::vector<uint32_t> Seeds;    // each pass's offset seed (random jobs)
    int64_t Median = 0;             // of Passes
    double Spread = 0;              // (largest - smallest) / median of Passes
    LatencyFigures LatencyNs;       // the best pass's requests, submission to completion
    double CpuNanosecondsPerIo = 0; // the engine's CPU time over all passes, per request
};

struct DeviceRun {
    std::vector<Figure> Figures; // as Jobs, in their order
    uint64_t FileBytes = 0;      // as made
    bool Direct = false;
    std::string_view Engine;
    std::optional<RunTimeError> Failure; // the error that ended the run
    // What became of the file at the run's end (Gone: none was made); after a Failure, its Note
    // says.
    Removal FileRemoval = Removal::Gone;
};

enum class Stage : uint8_t { Idle, Preparing, Measuring, Done };

// How far a run is, for a window or a terminal line drawn on another thread: the run writes a few
// atomics at each step (never per request), Read puts them together.
class Progress {
public:
    struct Reading {
        Stage Now = Stage::Idle;
        int Job = -1;      // index into Jobs of the job measuring
        int JobNumber = 0; // 1 for the first job run ...
        int JobsToRun = 0; // ... of this many
        int Pass = 0;      // 1 for the job's first pass ...
        int Passes = 0;    // ... of this many
        uint64_t PreparedBytes = 0, FileBytes = 0;
        uint64_t NanosecondsLeft = 0; // of the measuring, at the monotonic time asked about
    };
    Reading Read(uint64_t nowNanoseconds) const;
    Reading Read() const { return Read(MonotonicNanoseconds()); }

    // The run's side.
    void Begin(const Settings &settings, int jobsToRun, uint64_t fileBytes);
    std::atomic<uint64_t> &PreparedCounter() { return prepared_; }
    void PassBegins(int job, int jobNumber, int pass, uint64_t nowNanoseconds);
    void Preparing();
    void End();

private:
    std::atomic<uint8_t> stage_{uint8_t(Stage::Idle)};
    std::atomic<int> job_{-1}, jobNumber_{0}, pass_{0};
    std::atomic<int> jobsToRun_{0}, passes_{0};
    std::atomic<uint64_t> prepared_{0}, passStart_{0}, fileBytes_{0}, passNanoseconds_{0};
};

// The whole run on drive letter: the drive held (a second test on it is error 32), the file
// korvena-device.tmp made in its root after a look at its room and written whole, the jobs run,
// the file removed by identity however the run ends. A stop (stop set, by Esc or a signal) ends it
// within one batch of requests: the jobs done keep their figures, the rest read stopped. An error
// ends it too, in Failure; the jobs done keep their figures, the rest read failed. The file is
// watched as a test's partial file (platform/runtime/files/partial_file.h) while it exists.
DeviceRun RunDeviceTests(char letter, const Settings &settings, Progress &progress,
                         const std::atomic<bool> &stop);

} // namespace device
