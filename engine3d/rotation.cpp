// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Polar rotation about an axis parallel to X, Y or Z. Positions are always rebuilt from the
// stored radius and angle, so rounding to whole units never accumulates from frame to frame.
//
// Planes, chosen by the zero entry of the working centre (the last zero wins):
//   Plane 2: X is 0, A = Z, B = Y, turns about an axis parallel to X
//   Plane 1: Y is 0, A = X, B = Z, turns about an axis parallel to Y
//   Plane 3: Z is 0, A = X, B = Y, turns about an axis parallel to Z (clockwise on the screen)
#include "engine3d/rotation.h"

#include <cmath>
#include <numbers>

#include "engine3d/model_store.h"
#include "engine3d/projection.h"
#include "engine3d/rounding.h"

namespace {

using Extended = long double;

constexpr long double Pi = std::numbers::pi_v<long double>;
// The axis directions carry the 12-digit constants the angles have always been given; as
// 32-bit floats they equal the exact values.
constexpr long double HalfPi = 1.57079632679L;
constexpr long double PiOnAxis = 3.14159265359L;
constexpr long double ThreeHalvesPi = 4.71238898038L;

// The arrays holding the current plane's A and B coordinates; none before a plane is chosen.
struct PlaneAxes {
    int16_t *A = nullptr;
    int16_t *B = nullptr;
};

PlaneAxes AxesOf(int16_t plane) {
    switch (plane) {
    case 1:
        return {Engine.VertexX.Block, Engine.VertexZ.Block};
    case 2:
        return {Engine.VertexZ.Block, Engine.VertexY.Block};
    case 3:
        return {Engine.VertexX.Block, Engine.VertexY.Block};
    default:
        return {};
    }
}

void ToPolar(int32_t v) {
    const long double cA = Engine.PlaneCentreA, cB = Engine.PlaneCentreB;
    const auto [a, b] = ReadPlaneCoords(v);
    Engine.VertexRadius[v] = float(std::sqrt((cA - a) * (cA - a) + (cB - b) * (cB - b)));
    const long double dA = std::fabs(a - cA), dB = std::fabs(b - cB);
    long double angle = 0;
    if (dA != 0)
        angle = std::atan(dB / dA);
    if (a < cA && b > cB)
        angle = Pi - angle;
    else if (a < cA && b < cB)
        angle = angle + Pi;
    else if (a > cA && b < cB)
        angle = 2 * Pi - angle;
    if (b == cB && a > cA)
        angle = 0;
    else if (b == cB && a < cA)
        angle = PiOnAxis;
    else if (a == cA && b > cB)
        angle = HalfPi;
    else if (a == cA && b < cB)
        angle = ThreeHalvesPi;
    Engine.VertexAngle[v] = float(angle);
}

void ToPolarRange(int32_t first, int32_t end) {
    for (int32_t v = first; v < end; ++v)
        ToPolar(v);
}

// Rebuilds the quads from q = first, first + 4, ... while q < end. An object that does not start
// on a quad boundary would reach past the last slot, so a quad is cut at the end of the store.
// The plane and its centre are read once: the stores below could otherwise alias them.
void RebuildQuads(int32_t first, int32_t end) {
    const PlaneAxes axes = AxesOf(Engine.Plane);
    if (!axes.A)
        return;
    const double cA = Engine.PlaneCentreA, cB = Engine.PlaneCentreB;
    const float *angles = Engine.VertexAngle.Block;
    const float *radii = Engine.VertexRadius.Block;
    for (int32_t q = first; q < end; q += 4)
        for (int32_t v = q; v <= q + 3 && v <= MaxVertices; ++v) {
            const double angle = angles[v - 1], radius = radii[v - 1];
            axes.A[v - 1] = int16_t(RoundEven(cA + std::cos(angle) * radius));
            axes.B[v - 1] = int16_t(RoundEven(cB + std::sin(angle) * radius));
        }
}

void TurnRange(int32_t first, int32_t end, float step) {
    for (int32_t v = first; v < end; ++v)
        Engine.VertexAngle[v] = Engine.VertexAngle[v] + step;
}

} // namespace

void ChoosePlane() {
    const int16_t *centre = Engine.WorkingCentre;
    if (centre[1] == 0) {
        Engine.Plane = 2;
        Engine.PlaneCentreA = centre[3];
        Engine.PlaneCentreB = centre[2];
    }
    if (centre[2] == 0) {
        Engine.Plane = 1;
        Engine.PlaneCentreA = centre[1];
        Engine.PlaneCentreB = centre[3];
    }
    if (centre[3] == 0) {
        Engine.Plane = 3;
        Engine.PlaneCentreA = centre[1];
        Engine.PlaneCentreB = centre[2];
    }
}

PlaneCoords ReadPlaneCoords(int32_t v) {
    const PlaneAxes axes = AxesOf(Engine.Plane);
    if (!axes.A)
        return {0, 0};
    return {Extended(axes.A[v - 1]), Extended(axes.B[v - 1])};
}

void WritePlaneCoords(int32_t v, int16_t a, int16_t b) {
    const PlaneAxes axes = AxesOf(Engine.Plane);
    if (!axes.A)
        return;
    axes.A[v - 1] = a;
    axes.B[v - 1] = b;
}

void ToPolarObject(uint8_t k, uint8_t axis) {
    Engine.WorkingCentre[1] = Engine.ObjectCentreX[k];
    Engine.WorkingCentre[2] = Engine.ObjectCentreY[k];
    Engine.WorkingCentre[3] = Engine.ObjectCentreZ[k];
    if (axis >= 1 && axis <= 3)
        Engine.WorkingCentre[axis] = 0;
    ChoosePlane();
    ToPolarRange(ObjectStart(k), ObjectEnd(k));
}

void ToPolarAll() {
    for (int i = 1; i <= 3; ++i)
        Engine.WorkingCentre[i] = Engine.RotationCentre[i];
    if (Engine.RotationAxis >= 1 && Engine.RotationAxis <= 3)
        Engine.WorkingCentre[Engine.RotationAxis] = 0;
    ChoosePlane();
    ToPolarRange(1, StoreEnd());
}

void RotateObject(uint8_t k) {
    RebuildQuads(ObjectStart(k), ObjectEnd(k));
    DrawThrough(k);
}

void RotateAll() {
    // The bound leaves out a last quad that starts on the store's last vertex.
    RebuildQuads(1, StoreEnd() - 1);
    RedrawAll();
}

void TurnObject(uint8_t k, float step) { TurnRange(ObjectStart(k), ObjectEnd(k), step); }

void TurnAll(float step) { TurnRange(1, StoreEnd(), step); }

void MoveObject(uint8_t k, int16_t dx, int16_t dy, int16_t dz) {
    const int16_t end = ObjectEnd(k);
    for (int32_t v = ObjectStart(k); v < end; ++v) {
        Engine.VertexX[v] = int16_t(Engine.VertexX[v] + dx);
        Engine.VertexY[v] = int16_t(Engine.VertexY[v] + dy);
        Engine.VertexZ[v] = int16_t(Engine.VertexZ[v] + dz);
    }
}
