// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared fixture of the engine suites: a fresh headless machine whose C: is a temporary directory
// with the model folder tp/3dobjs, and an engine started on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "drive_test_support.h"
#include "engine3d/engine.h"
#include "engine3d/model_store.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "platform/runtime/files/files.h"
#include "run_error_test_support.h"

namespace engine_test {

struct Vertex {
    int16_t X, Y, Z;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        ClearEngineState();
        MouseInit();
        drive_ = drives_.Make("engine");
        std::filesystem::create_directories(drive_ / "tp" / "3dobjs");
        SetDrive('c', drive_.string());
        EngineInit();
    }

    void TearDown() override { headless::SetPollHook({}); }

    // Writes raw little-endian 16-bit words, then any extra bytes, as c:\tp\3dobjs\<name>.
    void WriteWords(const std::string &name, const std::vector<int16_t> &words,
                    const std::string &extraBytes = "") {
        std::ofstream out(drive_ / "tp" / "3dobjs" / name, std::ios::binary);
        for (int16_t word : words) {
            const uint16_t bits = static_cast<uint16_t>(word);
            out.put(char(bits & 0xFF)).put(char(bits >> 8));
        }
        out << extraBytes;
    }

    // A model file: the vertex count, then the vertices.
    void WriteModel(const std::string &name, const std::vector<Vertex> &vertices,
                    const std::string &extraBytes = "") {
        std::vector<int16_t> words = {int16_t(vertices.size())};
        for (const Vertex &v : vertices)
            words.insert(words.end(), {v.X, v.Y, v.Z});
        WriteWords(name, words, extraBytes);
    }

    // n copies of one vertex.
    static std::vector<Vertex> Repeat(Vertex v, std::size_t n) { return std::vector<Vertex>(n, v); }

    static Vertex VertexAt(int32_t slot) {
        return {Engine.VertexX[slot], Engine.VertexY[slot], Engine.VertexZ[slot]};
    }

    static void Put(int32_t slot, Vertex v) {
        Engine.VertexX[slot] = v.X;
        Engine.VertexY[slot] = v.Y;
        Engine.VertexZ[slot] = v.Z;
    }

    TemporaryDrives drives_;
    std::filesystem::path drive_;
};

// The run-time error an action raises, or 0.
inline uint16_t RunTimeErrorOf(const std::function<void()> &action) { return ErrorOf(action); }

inline uint8_t PixelAt(int x, int y) { return FramebufferPixels()[y * ScreenWidth + x]; }

inline bool operator==(const Vertex &a, const Vertex &b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

inline std::ostream &operator<<(std::ostream &out, const Vertex &v) {
    return out << "(" << v.X << ", " << v.Y << ", " << v.Z << ")";
}

} // namespace engine_test
