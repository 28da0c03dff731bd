// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Shapes made of quads, and writing a model as a .3d file.
#include "shapes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Rounds to the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3), and checks
// the range before narrowing, so a value too large throws instead of wrapping round.
int16_t Coordinate(double value) {
    const long rounded = std::lround(value);
    if (rounded < INT16_MIN || rounded > INT16_MAX)
        throw std::runtime_error("coordinate out of the 16-bit range");
    return static_cast<int16_t>(rounded);
}

// Splitting by value keeps the file little-endian on any host: -2 becomes 0xFFFE and is written as
// FE FF.
void PutWord(std::FILE *out, int16_t value) {
    const uint16_t bits = static_cast<uint16_t>(value);
    const unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF),
                                    static_cast<unsigned char>(bits >> 8)};
    std::fwrite(bytes, 1, 2, out);
}

Point3 At(Point2 p, double z) { return {p.X, p.Y, z}; }

} // namespace

void Model::Quad(Point3 a, Point3 b, Point3 c, Point3 d) { quads_.push_back({a, b, c, d}); }

void Model::Segment(Point3 a, Point3 b) { Quad(a, b, b, a); }

// Going back over b makes the closing edge 1-4 repeat a-b, so no line joins c to a.
void Model::Path(Point3 a, Point3 b, Point3 c) { Quad(a, b, c, b); }

void Model::Outline(const Polygon &polygon, double z) {
    const std::size_t n = polygon.size();
    if (n == 4) {
        Quad(At(polygon[0], z), At(polygon[1], z), At(polygon[2], z), At(polygon[3], z));
        return;
    }
    // Each path starts at the corner where the last one ended. Six corners give 0-1-2, 2-3-4 and
    // 4-5-0, the modulo closing the outline; five give 0-1-2 and 2-3-4, and the segment below adds
    // 4-0.
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2)
        Path(At(polygon[i], z), At(polygon[i + 1], z), At(polygon[(i + 2) % n], z));
    if (i < n)
        Segment(At(polygon[i], z), At(polygon[0], z));
}

void Model::Extrude(const Polygon &polygon, double z, double depth) {
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = polygon[i], b = polygon[(i + 1) % n];
        Quad(At(a, z), At(b, z), At(b, z + depth), At(a, z + depth));
    }
}

void Model::RingSector(Point2 centre, double inner, double outer, double from, double to,
                       double z) {
    auto at = [&](double r, double angle) {
        return Point3{centre.X + r * std::cos(angle), centre.Y + r * std::sin(angle), z};
    };
    // The outer edge runs back from the inner one to keep perimeter order; both arcs become
    // straight chords.
    Quad(at(inner, from), at(outer, from), at(outer, to), at(inner, to));
}

void Model::Write(const std::string &path) const {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    // The count passes the same range check, so 8191 quads (32764 vertices) fit and 8192 throw.
    PutWord(out, Coordinate(double(VertexCount())));
    for (const auto &quad : quads_)
        for (const Point3 &p : quad) {
            PutWord(out, Coordinate(p.X));
            PutWord(out, Coordinate(p.Y));
            PutWord(out, Coordinate(p.Z));
        }
    if (std::fclose(out) != 0)
        throw std::runtime_error("cannot write " + path);
}

Polygon RegularPolygon(Point2 centre, double radius, int corners, double start) {
    Polygon polygon;
    for (int i = 0; i < corners; ++i) {
        const double angle = start + 2 * M_PI * i / corners;
        polygon.push_back(
            {centre.X + radius * std::cos(angle), centre.Y + radius * std::sin(angle)});
    }
    return polygon;
}

// Scaling is about the origin, so an off-centre polygon also shifts: x = 10 with sx = 2 and dx = 5
// lands at 25.
Polygon Place(const Polygon &polygon, double sx, double sy, double dx, double dy) {
    Polygon placed;
    for (const Point2 &p : polygon)
        placed.push_back({p.X * sx + dx, p.Y * sy + dy});
    return placed;
}
