// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Perspective projection and wireframe drawing. The eye sits at Z = -ViewDistance looking along
// +Z; at Z = 0 one unit is one pixel, and depth shrinks a point towards (ViewCentreX, ViewCentreY).
#include "engine3d/projection.h"

#include <cmath>
#include <cstdlib>

#include "engine3d/model_store.h"
#include "engine3d/rounding.h"
#include "platform/graphics/graphics.h"
#include "platform/runtime/core/real.h"

namespace {

// Depth factors f by depth, a pure function of z and ViewDistance: rounding f to a 6-byte real
// costs more than the rest of a projection, and a frame meets few depths many times over.
struct DepthFactor {
    int16_t Depth = 0;
    int16_t Distance = 0; // 0: no factor held yet
    double Factor = 0;    // 40 significant bits: exact in a double
    double Near = 0;      // differences below this project to less than 1024 from the centre
};
DepthFactor Factors[1024];

const DepthFactor &FactorOf(int16_t z) {
    DepthFactor &entry = Factors[uint16_t(z) & 1023];
    if (entry.Depth != z || entry.Distance != Engine.ViewDistance || entry.Distance == 0) {
        // z + ViewDistance is a 16-bit sum; f is held as a real.
        const int16_t shifted = int16_t(z + Engine.ViewDistance);
        const long double f = Real(static_cast<long double>(shifted) / Engine.ViewDistance).Value();
        entry = {z, Engine.ViewDistance, double(f), double(std::fabs(f)) * 1024};
    }
    return entry;
}

// centre - difference / f rounded, ties to even, as extended precision gives it. Near the centre
// a double gives the same integer: f has 40 significant bits and lies below 2^7, so a quotient
// that is no tie lies at least 2^-41 from one, and below 1024 (with a centre below 1024) a
// double's division and subtraction err by less than 2^-42 together.
[[gnu::noinline]] int16_t ProjectFar(int16_t centre, int16_t difference, double f) {
    return int16_t(RoundEven(centre - difference / static_cast<long double>(f)));
}

inline int16_t ProjectCoordinate(int16_t centre, int16_t difference, const DepthFactor &f) {
    if (std::abs(difference) < f.Near && std::abs(centre) < 1024)
        return int16_t(std::lrint(double(centre) - double(difference) / f.Factor)); // below 2048
    return ProjectFar(centre, difference, f.Factor);
}

// Moves every vertex of the store by (dx, dy, dz), in 16-bit arithmetic.
void MoveStore(int16_t dx, int16_t dy, int16_t dz) {
    const int16_t end = StoreEnd();
    for (int32_t v = 1; v < end; ++v) {
        Engine.VertexX[v] = int16_t(Engine.VertexX[v] + dx);
        Engine.VertexY[v] = int16_t(Engine.VertexY[v] + dy);
        Engine.VertexZ[v] = int16_t(Engine.VertexZ[v] + dz);
    }
}

} // namespace

void ProjectVertex(int32_t v, int c) {
    // Points at or behind the eye are taken as lying one unit in front of it.
    const int16_t z =
        Engine.VertexZ[v] > -Engine.ViewDistance ? Engine.VertexZ[v] : int16_t(-Engine.NearLimit);
    const DepthFactor &f = FactorOf(z);
    const int16_t dx = int16_t(Engine.ViewCentreX - Engine.VertexX[v]);
    const int16_t dy = int16_t(Engine.ViewCentreY - Engine.VertexY[v]);
    Engine.ScreenX[c] = ProjectCoordinate(Engine.ViewCentreX, dx, f);
    Engine.ScreenY[c] = ProjectCoordinate(Engine.ViewCentreY, dy, f);
}

void DrawQuad(int32_t q) {
    for (int c = 1; c <= 4; ++c)
        ProjectVertex(q + c - 1, c);
    const int16_t *x = Engine.ScreenX;
    const int16_t *y = Engine.ScreenY;
    Line(x[1], y[1], x[2], y[2]);
    Line(x[2], y[2], x[3], y[3]);
    Line(x[3], y[3], x[4], y[4]);
    Line(x[1], y[1], x[4], y[4]);
}

namespace {
void DrawScene(); // clears, moves and draws the whole store, under one batch
}

void RedrawAll() {
    DrawScene();
    FrameComplete();
}

void DrawThrough(uint8_t k) {
    {
        DrawingBatch frame;
        const int16_t end = ObjectEnd(k);
        for (int32_t q = 1; q < end; q += 4)
            DrawQuad(q);
    }
    FrameComplete();
}

namespace {

void DrawScene() {
    DrawingBatch frame; // the window shows the frame whole, and its lines lock once
    SetFillStyle(SolidFill, Yellow);
    if (Engine.ClearViewPortOnly)
        ClearViewPort();
    else
        ClearDevice();
    SetBkColor(Black);

    const int16_t dx = Engine.PendingMove[1], dy = Engine.PendingMove[2],
                  dz = Engine.PendingMove[3];
    if (Engine.MoveCentres) {
        Engine.RotationCentre[1] = int16_t(Engine.RotationCentre[1] + dx);
        Engine.RotationCentre[2] = int16_t(Engine.RotationCentre[2] + dy);
        Engine.RotationCentre[3] = int16_t(Engine.RotationCentre[3] + dz);
    }
    if (dx != 0 || dy != 0 || dz != 0)
        MoveStore(dx, dy, dz);
    if (Engine.MoveCentres)
        for (int k = 1; k <= Engine.ObjectCount; ++k) {
            Engine.ObjectCentreX[k] = int16_t(Engine.ObjectCentreX[k] + dx);
            Engine.ObjectCentreY[k] = int16_t(Engine.ObjectCentreY[k] + dy);
            Engine.ObjectCentreZ[k] = int16_t(Engine.ObjectCentreZ[k] + dz);
        }

    // The store ends on a multiple of four slots, so q + 3 never passes it.
    const int16_t end = StoreEnd();
    for (int32_t q = 1; q < end; q += 4)
        DrawQuad(q);

    Engine.PendingMove[1] = Engine.PendingMove[2] = Engine.PendingMove[3] = 0;
}

} // namespace
