// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Rotation through a polar form of the vertices: convert once about a centre, then turn the
// stored angles and rebuild the two plane coordinates on every frame.
#pragma once

#include <cstdint>

struct PlaneCoords {
    long double A, B;
};

// Picks Plane, PlaneCentreA and PlaneCentreB from the zero entries of WorkingCentre (X, Y, Z in
// this order, the last zero winning); with no zero entry they stay as they were.
void ChoosePlane();
// The current plane's two coordinates of vertex v, and writing them back.
PlaneCoords ReadPlaneCoords(int32_t v);
void WritePlaneCoords(int32_t v, int16_t a, int16_t b);

void ToPolarObject(uint8_t k, uint8_t axis);
void ToPolarAll();
void RotateObject(uint8_t k);
void RotateAll();
void TurnObject(uint8_t k, float step);
void TurnAll(float step);
void MoveObject(uint8_t k, int16_t dx, int16_t dy, int16_t dz);
