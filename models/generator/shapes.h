// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Building blocks of the intro's models: every shape becomes quads (four vertices drawn as the
// outline 1-2, 2-3, 3-4, 1-4), and a model is written as a .3d file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Point3 {
    double X, Y, Z;
};
struct Point2 {
    double X, Y;
};
using Polygon = std::vector<Point2>;

class Model {
public:
    // A quad in perimeter order.
    void Quad(Point3 a, Point3 b, Point3 c, Point3 d);
    // A single segment: the quad a, b, b, a.
    void Segment(Point3 a, Point3 b);
    // An open path of two segments a-b-c: the quad a, b, c, b.
    void Path(Point3 a, Point3 b, Point3 c);
    // A closed outline at depth z, two edges per quad (one quad for a four-cornered outline).
    void Outline(const Polygon &polygon, double z);
    // A solid block: one side face per edge between the front (z) and the back (z + depth); the
    // faces draw both outlines and the edges joining them.
    void Extrude(const Polygon &polygon, double z, double depth);
    // The sector of a ring between two radii and two angles, in the plane z about (cx, cy).
    void RingSector(Point2 centre, double inner, double outer, double from, double to, double z);

    std::size_t QuadCount() const { return quads_.size(); }
    std::size_t VertexCount() const { return quads_.size() * 4; }
    // Writes the .3d file: the vertex count, then X, Y, Z of each vertex, little-endian int16.
    void Write(const std::string &path) const;

private:
    std::vector<std::array<Point3, 4>> quads_;
};

// A regular polygon of n corners, the first at angle start (radians, y downwards).
Polygon RegularPolygon(Point2 centre, double radius, int corners, double start);
// A polygon scaled by (sx, sy) and then moved by (dx, dy).
Polygon Place(const Polygon &polygon, double sx, double sy, double dx, double dy);
