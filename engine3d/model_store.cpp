// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The engine's start-up, its vertex store and the .3d model loader.
//
// A .3d file is a sequence of little-endian int16 records: n, then X, Y, Z of each of n vertices.
// Nothing behind the last vertex is read; n of 0 or less reads no vertex.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine3d/engine.h"
#include "engine3d/model_store.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/files.h"

EngineState Engine{};

namespace {

template <typename T> void Allocate(VertexArray<T> &array) {
    array.Block = static_cast<T *>(GetMem(MaxVertices * sizeof(T)));
    std::fill_n(array.Block, MaxVertices, T{});
}

// A failed read leaves the file open; close it before the error goes on to the report, so a
// caller that survives the error (a test, a fuzzer) does not leak the handle.
void CloseAfterError(File &file) {
    if (file.Handle < 0)
        return;
    try {
        Close(file);
    } catch (const RunTimeError &) {
        // The read's error is the one reported.
    }
}

// A load of n vertices from slot first must stay inside the store, and NextVertex, which grows
// by n whichever slot the load starts at, must stay a 16-bit count.
bool LoadFits(int32_t first, int32_t n) {
    return first >= 1 && first + n - 1 <= MaxVertices &&
           int32_t(Engine.NextVertex) + n <= INT16_MAX;
}

} // namespace

void StartGraphics() {
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
}

void EngineInit() {
    Allocate(Engine.VertexAngle);
    Allocate(Engine.VertexRadius);
    Allocate(Engine.VertexX);
    Allocate(Engine.VertexY);
    Allocate(Engine.VertexZ);
    Engine.NextVertex = 1;

    // The driver is reset while the screen is still in text mode.
    MouseReset();
    MouseSetRatio(3, 3);
    MouseMoveTo(10, 40);

    Engine.MoveCentres = true;
    Engine.ModelDrive = 'c';
    Engine.ModelDir = ":\\tp\\3dobjs\\";
    Engine.AppendMode = false;
    Engine.RotationAxis = 2;
    Engine.ViewCentreX = 320;
    Engine.ViewCentreY = 220;
    Engine.ViewDistance = 500;
    Engine.NearLimit = Engine.ViewDistance - 1;
    Engine.DrawColour = Yellow;
    Engine.AngleStep = 0.1L;
    Engine.ModelName = "pice.3d";

    StartGraphics();

    Engine.RotationCentre[1] = 320;
    Engine.RotationCentre[2] = 240;
    Engine.RotationCentre[3] = 12;
    Engine.ClearViewPortOnly = false;
}

void LoadModel() {
    const int16_t first = Engine.AppendMode ? Engine.AppendStart : int16_t(1);
    const ShortString<255> path =
        std::string(1, Engine.ModelDrive) + Engine.ModelDir + Engine.ModelName;

    File file;
    Assign(file, path);
    Reset(file, 2);
    try {
        int16_t n = 0;
        Read(file, n);
        if (n > 0 && !LoadFits(first, n)) {
            CloseAfterError(file);
            RaiseRunError(DosErrorCode::RangeCheck);
        }
        for (int32_t q = first; q <= first + n - 1; ++q) {
            Read(file, Engine.VertexX[q], Engine.VertexY[q], Engine.VertexZ[q]);
            ++Engine.NextVertex;
        }
    } catch (const RunTimeError &) {
        CloseAfterError(file);
        throw;
    }
    Close(file);
    Engine.AppendMode = false;
}

void AddObject(std::string_view fileName) {
    // The count is 8 bits wide and the table ends at object 255; an object must also begin
    // inside the store (or just behind a full one).
    if (Engine.ObjectCount == MaxObjects || Engine.NextVertex < 1 ||
        Engine.NextVertex > MaxVertices + 1)
        RaiseRunError(DosErrorCode::RangeCheck);
    Engine.AppendStart = Engine.NextVertex;
    const ShortString<30> previousName = Engine.ModelName;
    Engine.ModelName = fileName;
    Engine.AppendMode = true;
    ++Engine.ObjectCount;
    Engine.ObjectFirst[Engine.ObjectCount] = Engine.AppendStart;
    LoadModel();
    Engine.ModelName = previousName;
    Engine.ObjectCentreX[Engine.ObjectCount] = 320;
    Engine.ObjectCentreY[Engine.ObjectCount] = 240;
    Engine.ObjectCentreZ[Engine.ObjectCount] = 50;
}

int16_t StoreEnd() { return std::min<int16_t>(Engine.NextVertex, MaxVertices + 1); }

int16_t ObjectStart(uint8_t k) { return std::max<int16_t>(Engine.ObjectFirst[k], 1); }

int16_t ObjectEnd(uint8_t k) {
    return k == MaxObjects ? int16_t(0)
                           : std::min<int16_t>(Engine.ObjectFirst[k + 1], MaxVertices + 1);
}

void ClearEngineState() { Engine = EngineState{}; }
