// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of the graphics device's heavy operations beside a memset of a framebuffer-sized block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"

namespace {

// Puts the headless machine and the 16-colour screen into a fresh state. Each drawing benchmark
// calls it before its timed loop, so set-up is not counted and no benchmark inherits another's
// screen; the memset one uses no device.
void StartDevice() {
    headless::Reset();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
}

void MemsetFramebuffer(benchmark::State &state) {
    std::vector<uint8_t> block(ScreenWidth * ScreenHeight);
    uint8_t value = 0;
    for (auto _ : state) {
        // The mask keeps the byte within 0 to 15, like a pixel colour: after 15 comes 0.
        std::memset(block.data(), ++value & 15, block.size());
        // Nothing reads the block, so without these two calls the optimiser could drop the memset.
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemsetFramebuffer);

void ClearDeviceScreen(benchmark::State &state) {
    StartDevice();
    for (auto _ : state)
        ClearDevice();
}
BENCHMARK(ClearDeviceScreen);

void FullScreenBar(benchmark::State &state) {
    StartDevice();
    uint16_t colour = 0;
    for (auto _ : state) {
        SetFillStyle(SolidFill, ++colour & 15);
        Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    }
}
BENCHMARK(FullScreenBar);

void ThousandLines(benchmark::State &state) {
    StartDevice();
    // The fixed seed gives the same lines on every run, keeping timings comparable.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> x(0, ScreenWidth - 1), y(0, ScreenHeight - 1);
    std::vector<int16_t> ends;
    // Each step adds one x, y pair: 2000 pairs make 4000 values, four to a line.
    for (int k = 0; k < 4000; k += 2) {
        ends.push_back(int16_t(x(random)));
        ends.push_back(int16_t(y(random)));
    }
    uint16_t colour = 0;
    for (auto _ : state) {
        SetColor(++colour & 15);
        for (std::size_t k = 0; k < ends.size(); k += 4)
            Line(ends[k], ends[k + 1], ends[k + 2], ends[k + 3]);
    }
}
BENCHMARK(ThousandLines);

void FullScreenFloodFill(benchmark::State &state) {
    StartDevice();
    uint16_t colour = 0;
    for (auto _ : state) {
        // The mask also keeps the fill colour from ever reaching 16, the border colour passed
        // below.
        SetFillStyle(SolidFill, ++colour & 15);
        FloodFill(320, 240, 16); // no pixel has that colour: the whole screen
    }
}
BENCHMARK(FullScreenFloodFill);

} // namespace

BENCHMARK_MAIN();
