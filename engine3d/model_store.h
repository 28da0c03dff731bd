// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 3D engine's module state (vertex store, object table, loader, view and rotation settings)
// and the loader's operations.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/core/real.h"
#include "platform/runtime/core/short_string.h"

constexpr int16_t MaxVertices = 3000; // vertex slots 1 to 3000
constexpr uint8_t MaxObjects = 255;   // objects 1 to 255, counted in 8 bits

// One of the five heap arrays of the store, numbered from slot 1 like the program's arrays.
template <typename T> struct VertexArray {
    T *Block = nullptr; // MaxVertices elements from GetMem
    T &operator[](int32_t slot) const { return Block[slot - 1]; }
};

struct EngineState {
    // The vertex store, allocated by EngineInit in this order.
    VertexArray<float> VertexAngle;
    VertexArray<float> VertexRadius;
    VertexArray<int16_t> VertexX;
    VertexArray<int16_t> VertexY;
    VertexArray<int16_t> VertexZ;
    int16_t NextVertex;

    // Objects 1 to ObjectCount; entry 0 and entries above ObjectCount hold 0.
    uint8_t ObjectCount;
    int16_t ObjectFirst[MaxObjects + 1];
    int16_t ObjectCentreX[MaxObjects + 1]; // entries 1 to 255 (0 unused)
    int16_t ObjectCentreY[MaxObjects + 1];
    int16_t ObjectCentreZ[MaxObjects + 1];

    // Where LoadModel reads from and where it puts the vertices.
    char ModelDrive;
    ShortString<255> ModelDir;
    ShortString<30> ModelName;
    bool AppendMode;
    int16_t AppendStart;

    // Projection and drawing.
    int16_t ViewCentreX;
    int16_t ViewCentreY;
    int16_t ViewDistance;
    int16_t NearLimit;
    int16_t PendingMove[4]; // entries 1 to 3: dX, dY, dZ
    bool MoveCentres;
    bool ClearViewPortOnly;
    int16_t DrawColour;
    int16_t ScreenX[5]; // corners 1 to 4 of the quad being drawn
    int16_t ScreenY[5];

    // Polar rotation.
    int16_t RotationCentre[4]; // entries 1 to 3: X, Y, Z
    int16_t RotationAxis;
    int16_t WorkingCentre[4];
    int16_t Plane;
    int16_t PlaneCentreA;
    int16_t PlaneCentreB;
    Real AngleStep;
};

extern EngineState Engine;

// Enters the 640 x 480, 16-colour graphics mode.
void StartGraphics();
// Reads the file ModelDrive + ModelDir + ModelName into the store, from AppendStart when
// AppendMode is set, else from slot 1. A model that would pass slot 3000 is refused with run-time
// error 201 before any vertex is written.
void LoadModel();
// Appends a model file as a new object. A 256th object is refused with run-time error 201.
void AddObject(std::string_view fileName);

// The slot after the last one that whole-store operations visit: NextVertex, but never past the
// store (a reload into slot 1 lets NextVertex count on beyond it).
int16_t StoreEnd();
// The first slot of object k and the slot after its last one; empty for the newest object.
int16_t ObjectStart(uint8_t k);
int16_t ObjectEnd(uint8_t k);

// Back to the state before EngineInit (no arrays, everything 0), for tests.
void ClearEngineState();
