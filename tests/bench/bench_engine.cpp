// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The engine's costs: one frame of RotateAll (rebuild and full redraw) on a full store of 3000
// vertices, split into the graphics device's share and the engine's, and the time from start to
// the first intro frame (EngineInit, the first model's load and the first RedrawAll). Goals:
// 0.2 ms a frame, 0.2 s to the first frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/model_store.h"
#include "engine3d/projection.h"
#include "engine3d/rotation.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

Clock::time_point ProgramStart;
double FirstFrameMs = 0;

// Start-up as the program makes it, up to the first frame of the approach.
void FirstFrame() {
    MouseInit();
    EngineInit();
    Engine.ModelName = "quenlax.3d";
    LoadModel();
    SetColor(Yellow);
    Engine.PendingMove[3] = -24;
    RedrawAll();
    FirstFrameMs = Milliseconds(Clock::now() - ProgramStart);
}

struct Segment {
    int16_t X1, Y1, X2, Y2;
};

// The lines one RedrawAll draws, projected as it projects them.
std::vector<Segment> FrameLines() {
    std::vector<Segment> lines;
    for (int32_t q = 1; q < StoreEnd(); q += 4) {
        for (int c = 1; c <= 4; ++c)
            ProjectVertex(q + c - 1, c);
        const int16_t *x = Engine.ScreenX;
        const int16_t *y = Engine.ScreenY;
        lines.insert(lines.end(), {{x[1], y[1], x[2], y[2]},
                                   {x[2], y[2], x[3], y[3]},
                                   {x[3], y[3], x[4], y[4]},
                                   {x[1], y[1], x[4], y[4]}});
    }
    return lines;
}

// The intro's scene as it spins in its third phase (the first model at the end of its approach,
// the floppy, the dots and the word), repeated until the store is full, spinning the same way.
void FullStoreFrames() {
    MouseInit();
    EngineInit();
    SetColor(Yellow);
    Engine.ModelName = "quenlax.3d";
    LoadModel();
    for (int32_t v = 1; v < Engine.NextVertex; ++v)
        Engine.VertexZ[v] = int16_t(Engine.VertexZ[v] - 1200);
    for (const char *name : {"diska.3d", "tochka.3d", "korvena.3d", "tochka.3d"})
        AddObject(name);
    const int16_t scene = int16_t(Engine.NextVertex - 1);
    for (int32_t slot = scene + 1; slot <= MaxVertices; ++slot) {
        const int32_t from = (slot - 1) % scene + 1;
        Engine.VertexX[slot] = Engine.VertexX[from];
        Engine.VertexY[slot] = Engine.VertexY[from];
        Engine.VertexZ[slot] = Engine.VertexZ[from];
    }
    Engine.NextVertex = MaxVertices + 1;
    Engine.RotationCentre[1] = 320, Engine.RotationCentre[2] = 240, Engine.RotationCentre[3] = 230;
    Engine.RotationAxis = 2;
    ToPolarAll();

    constexpr int warmUp = 200, frames = 5000, rounds = 5;
    for (int frame = 0; frame < warmUp; ++frame) {
        RotateAll();
        TurnAll(0.16f);
    }
    std::vector<double> perFrame, drawingOnly;
    for (int round = 0; round < rounds; ++round) {
        // Spins of 80 frames as in the intro, each from a fresh conversion (not timed), so the
        // angles stay in the range the intro gives them.
        Clock::duration spent{};
        for (int spin = 0; spin < frames / 80; ++spin) {
            ToPolarAll();
            const Clock::time_point begin = Clock::now();
            for (int frame = 0; frame < 80; ++frame) {
                RotateAll();
                TurnAll(0.16f);
            }
            spent += Clock::now() - begin;
        }
        perFrame.push_back(Milliseconds(spent) / (frames / 80 * 80));

        // The graphics device's share: the same clear and lines without the engine's work.
        const std::vector<Segment> lines = FrameLines();
        const Clock::time_point begin = Clock::now();
        for (int frame = 0; frame < frames; ++frame) {
            ClearDevice();
            for (const Segment &s : lines)
                Line(s.X1, s.Y1, s.X2, s.Y2);
        }
        drawingOnly.push_back(Milliseconds(Clock::now() - begin) / frames);
    }
    std::sort(perFrame.begin(), perFrame.end());
    std::sort(drawingOnly.begin(), drawingOnly.end());
    const double total = perFrame[rounds / 2], device = drawingOnly[rounds / 2];
    std::printf("RotateAll + TurnAll, 3000 vertices: median %.4f ms a frame (best %.4f, worst %.4f)"
                " -- goal 0.2 ms\n",
                total, perFrame.front(), perFrame.back());
    std::printf("  graphics device (ClearDevice and %d lines): %.4f ms\n", int(MaxVertices),
                device);
    std::printf("  engine (rebuild, projection, turn): %.4f ms\n", total - device);

    Clock::time_point begin = Clock::now();
    for (int frame = 0; frame < frames; ++frame)
        FrameLines();
    std::printf("    of which projecting the 3000 vertices: %.4f ms\n",
                Milliseconds(Clock::now() - begin) / frames);
    begin = Clock::now();
    for (int frame = 0; frame < frames; ++frame)
        TurnAll(0.16f);
    std::printf("    of which TurnAll: %.4f ms\n", Milliseconds(Clock::now() - begin) / frames);
}

} // namespace

int main() {
    ProgramStart = Clock::now();
    headless::Reset();
    // C: is the build tree's drive, where the build installs the models; this program lives in
    // the build tree's bench/ folder.
    const std::string drive =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "drive_c")
            .string();
    SetDrive('c', drive);
    if (RunHeadless(FirstFrame) != 0)
        return 1;
    std::printf("Start to first intro frame (in process): %.3f ms -- goal 200 ms\n", FirstFrameMs);

    headless::Reset();
    SetDrive('c', drive);
    return RunHeadless(FullStoreFrames);
}
