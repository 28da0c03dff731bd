// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fuzz target: any bytes as a .3d model file, added as a new object and then loaded into slot 1
// of a store that already holds objects. A refusal is a run-time error (a file that ends early,
// or a model that does not fit the store); what is taken is exactly what the file holds, and no
// slot outside the load changes.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/model_store.h"
#include "fuzz/fuzz_support.h"
#include "mouse/mouse.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/files.h"

namespace {

using fuzz::Require;

const std::filesystem::path &Drive() { return fuzz::ScratchDirectory("korvena-fuzz-model"); }

std::filesystem::path ModelPath(const char *name) { return Drive() / "tp" / "3dobjs" / name; }

int16_t Word(const uint8_t *data, std::size_t index) {
    return static_cast<int16_t>(uint16_t(data[2 * index] | data[2 * index + 1] << 8));
}

struct StoreCopy {
    std::vector<int16_t> X, Y, Z; // slots 1 to 3000 at index slot - 1
    int16_t NextVertex;
};

StoreCopy Copy() {
    auto slots = [](const VertexArray<int16_t> &array) {
        return std::vector<int16_t>(array.Block, array.Block + MaxVertices);
    };
    return {slots(Engine.VertexX), slots(Engine.VertexY), slots(Engine.VertexZ), Engine.NextVertex};
}

// Slots from to to - 1 hold what they held before.
bool Unchanged(const StoreCopy &before, int32_t from, int32_t to) {
    if (from >= to)
        return true;
    const std::size_t bytes = std::size_t(to - from) * sizeof(int16_t);
    return std::memcmp(&Engine.VertexX[from], &before.X[from - 1], bytes) == 0 &&
           std::memcmp(&Engine.VertexY[from], &before.Y[from - 1], bytes) == 0 &&
           std::memcmp(&Engine.VertexZ[from], &before.Z[from - 1], bytes) == 0;
}

uint16_t ErrorOf(void (*action)()) {
    try {
        action();
    } catch (const RunTimeError &error) {
        return error.Code;
    }
    return 0;
}

// A fresh machine and engine whose store holds a scene of two quads in slots 1 to 8 and two
// objects behind it (slots 9 to 24), as the intro builds its scenes.
void StartStore() {
    headless::Reset();
    SetDrive('c', Drive().string());
    ClearEngineState();
    MouseInit();
    EngineInit();
    Engine.ModelName = "base.3d";
    LoadModel();
    AddObject("base.3d");
    AddObject("base.3d");
    Require(Engine.NextVertex == 25 && Engine.ObjectCount == 2, "the base scene loads");
}

// What a load of the file from slot first must have done, given the store before it.
void CheckLoad(const uint8_t *data, std::size_t size, int32_t first, const StoreCopy &before,
               uint16_t code) {
    int32_t taken = 0;
    if (size < 2) {
        Require(code == DosErrorCode::DiskReadError, "a file without a count ends early");
    } else {
        const int32_t n = Word(data, 0);
        const int32_t available = int32_t((size - 2) / 6);
        const bool fits = first + n - 1 <= MaxVertices && before.NextVertex + n <= INT16_MAX;
        if (n <= 0) {
            Require(code == 0, "a count of 0 or less loads nothing, without an error");
        } else if (!fits) {
            Require(code == DosErrorCode::RangeCheck, "a model that does not fit is refused");
        } else if (available < n) {
            Require(code == DosErrorCode::DiskReadError, "a model that ends early is error 100");
            taken = available;
        } else {
            Require(code == 0, "a model that fits loads");
            taken = n;
        }
    }
    Require(Engine.NextVertex == before.NextVertex + taken, "NextVertex grows by what was read");
    for (int32_t v = 0; v < taken; ++v)
        Require(Engine.VertexX[first + v] == Word(data, std::size_t(1 + 3 * v)) &&
                    Engine.VertexY[first + v] == Word(data, std::size_t(2 + 3 * v)) &&
                    Engine.VertexZ[first + v] == Word(data, std::size_t(3 + 3 * v)),
                "a loaded vertex holds the file's coordinates");
    Require(Unchanged(before, 1, first) && Unchanged(before, first + taken, MaxVertices + 1),
            "no slot outside the load changes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    static const bool prepared = [] {
        std::filesystem::create_directories(ModelPath("").parent_path());
        std::ofstream base(ModelPath("base.3d"), std::ios::binary);
        const int16_t words[] = {8,  100, 100, 0,  200, 100, 0,  200, 200, 0,  100, 200, 0,
                                 10, 10,  5,   20, 10,  5,   20, 20,  5,   10, 20,  5};
        base.write(reinterpret_cast<const char *>(words), sizeof words);
        return true;
    }();
    (void)prepared;
    std::ofstream(ModelPath("fuzz.3d"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));

    StartStore();
    StoreCopy before = Copy();
    const int32_t appendAt = Engine.NextVertex;
    const uint16_t added = ErrorOf([] { AddObject("fuzz.3d"); });
    CheckLoad(data, size, appendAt, before, added);
    Require(Engine.ObjectCount == 3 && Engine.ObjectFirst[3] == appendAt,
            "the new object begins where the store ended");
    if (added == 0)
        Require(Engine.ModelName == "base.3d" && Engine.ObjectCentreX[3] == 320 &&
                    Engine.ObjectCentreY[3] == 240 && Engine.ObjectCentreZ[3] == 50,
                "an added object gets its centre and the model name is put back");

    // The same bytes loaded over the scene, from slot 1. A refused AddObject leaves its append
    // flag set (the intro ends there), so it is cleared as a new load would find it.
    Engine.AppendMode = false;
    Engine.ModelName = "fuzz.3d";
    before = Copy();
    CheckLoad(data, size, 1, before, ErrorOf(LoadModel));
    return 0;
}
