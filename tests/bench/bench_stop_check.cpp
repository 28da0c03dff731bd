// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the progress counter and the stop flag cost the hard-disk sequential phases: the write of
// BLOCKS blocks of 65 535 bytes and the 100 reads of 64 KB and of 32 KB, through the program's
// file layer, once with the count and the stop check after every block operation and once as the
// same loop without them, alternating (ABBA) round after round. Goal: the ratio within 1 %.
//
//   bench_stop_check DIR [BLOCKS] [ROUNDS]   DIR: an existing directory on the device to measure;
//                                            BLOCKS: the write phase's blocks (300); ROUNDS (10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/transfer.h"
#include "bench_statistics.h"
#include "platform/machine/progress.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t BlockBytes = 65535;
constexpr uint16_t ReadBlockCount = 100;
constexpr char Drive = 'c';
const char *const TestFile = "c:\\stopchk.tmp";

std::vector<uint8_t> buffer(BlockBytes);

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The hard-disk write phase: creating, the writes and the close, timed as the test times it.
template <bool Counted> double WritePhaseSeconds(uint16_t blocks) {
    if constexpr (Counted)
        progress::Begin({}, uint64_t(blocks) * BlockBytes);
    File file;
    const Clock::time_point start = Clock::now();
    Assign(file, TestFile);
    Rewrite(file, 1);
    for (uint16_t i = 0; i < blocks; ++i) {
        if constexpr (Counted)
            StopIfAsked();
        WriteAll(file, buffer.data(), BlockBytes);
        if constexpr (Counted)
            progress::Count(BlockBytes);
    }
    Close(file);
    const double seconds = Seconds(Clock::now() - start);
    if constexpr (Counted)
        progress::End();
    return seconds;
}

// A read phase: 100 block reads from byte 1, only the reads timed.
template <bool Counted> double ReadPhaseSeconds(uint16_t blockSize) {
    if constexpr (Counted)
        progress::Begin({}, uint64_t(ReadBlockCount) * blockSize);
    File file;
    Assign(file, TestFile);
    Reset(file, 1);
    Seek(file, 1);
    const Clock::time_point start = Clock::now();
    for (uint16_t i = 0; i < ReadBlockCount; ++i) {
        if constexpr (Counted)
            StopIfAsked();
        uint16_t result = 0;
        BlockRead(file, buffer.data(), blockSize, result);
        if constexpr (Counted)
            progress::Count(result);
    }
    const double seconds = Seconds(Clock::now() - start);
    Close(file);
    if constexpr (Counted)
        progress::End();
    return seconds;
}

struct PhaseTimes {
    std::vector<double> Counted, Plain;
};

template <bool Counted> void RunPhases(uint16_t blocks, PhaseTimes (&times)[3]) {
    const auto into = [&](int phase) -> std::vector<double> & {
        return Counted ? times[phase].Counted : times[phase].Plain;
    };
    into(0).push_back(WritePhaseSeconds<Counted>(blocks));
    into(1).push_back(ReadPhaseSeconds<Counted>(BlockBytes));
    into(2).push_back(ReadPhaseSeconds<Counted>(32768));
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [BLOCKS] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    const uint16_t blocks = uint16_t(argc > 2 ? std::atoi(argv[2]) : 300);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 10;
    headless::Reset();
    SetDrive(Drive, directory.string());
    progress::AllowStop(true); // as in a run: the flag is looked at, never set

    PhaseTimes times[3];
    for (int round = 0; round < rounds; ++round) {
        // ABBA: neither loop always runs first on a device that warms up or tires.
        if (round % 2 == 0) {
            RunPhases<true>(blocks, times);
            RunPhases<false>(blocks, times);
        } else {
            RunPhases<false>(blocks, times);
            RunPhases<true>(blocks, times);
        }
    }
    std::filesystem::remove(directory / "stopchk.tmp");

    std::printf("%s: %u blocks of 65535 bytes written, 100 reads of 64 KB and of 32 KB; "
                "median of %d rounds each, alternating\n",
                directory.c_str(), unsigned(blocks), rounds);
    // Ratios of the times, counted over plain: above 1 the count and the check cost time. The
    // paired ratio is each round's; its quartiles show how far the device's noise reaches.
    std::printf("%-10s %14s %14s %9s %13s %19s\n", "phase", "counted MB/s", "plain MB/s", "ratio",
                "paired ratio", "quartiles");
    const char *const names[3] = {"64K write", "64K read", "32K read"};
    const double bytes[3] = {double(blocks) * BlockBytes, 100.0 * BlockBytes, 100.0 * 32768};
    for (int phase = 0; phase < 3; ++phase) {
        const PhaseTimes &t = times[phase];
        std::vector<double> paired;
        for (std::size_t i = 0; i < t.Counted.size(); ++i)
            paired.push_back(t.Counted[i] / t.Plain[i]);
        const double counted = Median(t.Counted), plain = Median(t.Plain);
        std::printf("%-10s %14.1f %14.1f %9.4f %13.4f %9.4f - %.4f\n", names[phase],
                    bytes[phase] / counted / 1e6, bytes[phase] / plain / 1e6, counted / plain,
                    Median(paired), Quantile(paired, 0.25), Quantile(paired, 0.75));
    }
    return 0;
}
