// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Generates the intro's four models: quenlax.3d (a disk-platter emblem), diska.3d (a floppy
// disk), tochka.3d (one dot) and korvena.3d (the word KORVENA in solid block letters).
// Run by hand: generate_models <directory>; the files it writes are committed in models/.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "shapes.h"

namespace {

// The engine's view: points shrink towards (320, 220) by f = (z + 500) / 500.
constexpr double ViewCentreX = 320, ViewCentreY = 220, ViewDistance = 500;

double Factor(double z) { return (z + ViewDistance) / ViewDistance; }

// The world point that projects to a screen point at depth z.
Point2 FromScreen(Point2 screen, double z) {
    const double f = Factor(z);
    return {ViewCentreX - (ViewCentreX - screen.X) * f, ViewCentreY - (ViewCentreY - screen.Y) * f};
}

Polygon FromScreen(const Polygon &screen, double z) {
    Polygon world;
    for (const Point2 &p : screen)
        world.push_back(FromScreen(p, z));
    return world;
}

Point3 At(Point2 screen, double z, double zFile) {
    const Point2 p = FromScreen(screen, z);
    return {p.X, p.Y, zFile};
}

double Radians(double degrees) { return degrees * M_PI / 180; }

// --- quenlax.3d: a platter with formatted tracks, a clamp and a read arm ---
// Drawn as it looks at the end of the approach (50 frames of 24 units nearer).
constexpr double ApproachDistance = 50 * 24;
constexpr double PlatterZ = 40; // depth of the platter at the end of the approach
constexpr double ArmZ = 20;     // the arm rides a little in front of it

Model Platter() {
    Model model;
    const Point2 centre = {300, 240};
    auto ring = [&](double r, double angle, double z) {
        return At({centre.X + r * std::cos(angle), centre.Y + r * std::sin(angle)}, z,
                  z + ApproachDistance);
    };
    auto sector = [&](double inner, double outer, double from, double to, double z) {
        model.Quad(ring(inner, from, z), ring(outer, from, z), ring(outer, to, z),
                   ring(inner, to, z));
    };

    // Three tracks of 24 sectors.
    const double tracks[] = {96, 124, 152, 180};
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 24; ++s)
            sector(tracks[t], tracks[t + 1], Radians(15 * s), Radians(15 * (s + 1)), PlatterZ);
    // The rim.
    Polygon rim = RegularPolygon(centre, 200, 36, 0);
    model.Outline(FromScreen(rim, PlatterZ), PlatterZ + ApproachDistance);
    // The clamp and the spindle.
    for (int s = 0; s < 8; ++s)
        sector(26, 46, Radians(45 * s + 22.5), Radians(45 * (s + 1) + 19.5), PlatterZ);
    model.Outline(FromScreen(RegularPolygon(centre, 10, 4, Radians(45)), PlatterZ),
                  PlatterZ + ApproachDistance);

    // The sector being read, marked inside the middle track under the head.
    const double headAngle = Radians(-52.5);
    sector(130, 146, headAngle - Radians(5.5), headAngle + Radians(5.5), PlatterZ);

    // The read arm from its pivot to the head.
    const Point2 pivot = {556, 396};
    const Point2 head = {centre.X + 138 * std::cos(headAngle),
                         centre.Y + 138 * std::sin(headAngle)};
    const double length = std::hypot(head.X - pivot.X, head.Y - pivot.Y);
    const Point2 along = {(head.X - pivot.X) / length, (head.Y - pivot.Y) / length};
    const Point2 across = {-along.Y, along.X};
    auto arm = [&](Point2 from, double forward, double side) {
        return At({from.X + along.X * forward + across.X * side,
                   from.Y + along.Y * forward + across.Y * side},
                  ArmZ, ArmZ + ApproachDistance);
    };
    model.Quad(arm(pivot, 0, 9), arm(head, -14, 4), arm(head, -14, -4), arm(pivot, 0, -9));
    model.Quad(arm(head, -14, 8), arm(head, 8, 8), arm(head, 8, -8), arm(head, -14, -8));
    // The coil behind the pivot, a wedge.
    model.Quad(arm(pivot, 0, 0), arm(pivot, -52, 30), arm(pivot, -52, -30), arm(pivot, -52, -30));
    model.Outline(FromScreen(RegularPolygon(pivot, 26, 12, 0), ArmZ), ArmZ + ApproachDistance);
    model.Outline(FromScreen(RegularPolygon(pivot, 9, 4, Radians(45)), ArmZ),
                  ArmZ + ApproachDistance);
    return model;
}

// --- diska.3d: a 3.5-inch floppy disk about the centre (215, 200, 150) it tumbles on ---
Model Floppy() {
    Model model;
    constexpr double cx = 215, cy = 200, z = 150;
    auto p = [&](double x, double y) { return Point3{cx + x, cy + y, z}; };
    auto rectangle = [&](double x1, double y1, double x2, double y2) {
        model.Quad(p(x1, y1), p(x2, y1), p(x2, y2), p(x1, y2));
    };
    // The body, its top right corner cut off.
    model.Outline(Place({{-52, -54}, {40, -54}, {52, -42}, {52, 54}, {-52, 54}}, 1, 1, cx, cy), z);
    // The metal shutter with its slot.
    rectangle(-22, -54, 30, -12);
    rectangle(10, -48, 22, -18);
    // The label with three lines of writing.
    rectangle(-40, 2, 40, 50);
    for (double y : {14.0, 26.0, 38.0})
        model.Segment(p(-32, y), p(32, y));
    // Write-protect and density holes.
    rectangle(-50, 40, -44, 48);
    rectangle(44, 40, 50, 48);
    return model;
}

// --- tochka.3d: one dot, on the axis of the scene's spin ---
Model Dot() {
    Model model;
    const Point3 dot = {320, 240, 230};
    model.Quad(dot, dot, dot, dot);
    return model;
}

// --- korvena.3d: the word in solid block letters over a meter bar ---
// Letters in a box 100 units high; the word is laid out in screen pixels as it looks at its
// file depth, centred on (320, 240).
struct Letter {
    double Width;
    std::vector<Polygon> Outlines; // the outer outline, then the holes
};

const Letter Letters[] = {
    // K
    {70,
     {{{0, 0},
       {24, 0},
       {24, 40},
       {44, 0},
       {70, 0},
       {44, 50},
       {70, 100},
       {44, 100},
       {24, 60},
       {24, 100},
       {0, 100}}}},
    // O
    {70,
     {{{20, 0}, {50, 0}, {70, 20}, {70, 80}, {50, 100}, {20, 100}, {0, 80}, {0, 20}},
      {{32, 24}, {38, 24}, {46, 32}, {46, 68}, {38, 76}, {32, 76}, {24, 68}, {24, 32}}}},
    // R
    {70,
     {{{0, 0},
       {50, 0},
       {70, 20},
       {70, 42},
       {56, 56},
       {70, 100},
       {46, 100},
       {34, 62},
       {24, 62},
       {24, 100},
       {0, 100}},
      {{24, 22}, {42, 22}, {46, 26}, {46, 36}, {42, 40}, {24, 40}}}},
    // V
    {76, {{{0, 0}, {24, 0}, {38, 62}, {52, 0}, {76, 0}, {50, 100}, {26, 100}}}},
    // E
    {60,
     {{{0, 0},
       {60, 0},
       {60, 22},
       {24, 22},
       {24, 39},
       {52, 39},
       {52, 61},
       {24, 61},
       {24, 78},
       {60, 78},
       {60, 100},
       {0, 100}}}},
    // N
    {70,
     {{{0, 0},
       {24, 0},
       {46, 52},
       {46, 0},
       {70, 0},
       {70, 100},
       {46, 100},
       {24, 48},
       {24, 100},
       {0, 100}}}},
    // A
    {76,
     {{{0, 100}, {26, 0}, {50, 0}, {76, 100}, {52, 100}, {47, 80}, {29, 80}, {24, 100}},
      {{38, 26}, {44, 58}, {32, 58}}}},
};

constexpr double WordZ = 1400;   // depth of the word's middle in the file
constexpr double WordDepth = 24; // thickness of the letters
constexpr int WordQuads = 105;   // 420 vertices, as the script expects

Model Word() {
    Model model;
    constexpr double gap = 12, barGap = 16, barHeight = 16;
    double width = -gap;
    for (const Letter &letter : Letters)
        width += letter.Width + gap;
    const double height = 100 + barGap + barHeight;
    const double scale = 380 / width; // screen pixels per letter unit
    const double left = 320 - width * scale / 2, top = 240 - height * scale / 2;
    const double front = WordZ - WordDepth / 2;

    double x = 0;
    for (const Letter &letter : Letters) {
        for (const Polygon &outline : letter.Outlines)
            model.Extrude(FromScreen(Place(outline, scale, scale, left + x * scale, top), WordZ),
                          front, WordDepth);
        x += letter.Width + gap;
    }

    // The meter: a solid bar, and as many lit cells on its face as the word leaves quads for.
    const double barTop = 100 + barGap;
    const Polygon bar = {{0, barTop}, {width, barTop}, {width, height}, {0, height}};
    model.Extrude(FromScreen(Place(bar, scale, scale, left, top), WordZ), front, WordDepth);
    const int cells = WordQuads - int(model.QuadCount());
    if (cells < 1)
        throw std::runtime_error("the letters leave no quads for the meter");
    constexpr int slots = 24;
    const double cell = width / slots, inset = 3;
    for (int i = 0; i < cells; ++i) {
        const Polygon lit = {{i * cell + inset, barTop + inset},
                             {(i + 1) * cell - inset, barTop + inset},
                             {(i + 1) * cell - inset, height - inset},
                             {i * cell + inset, height - inset}};
        model.Outline(FromScreen(Place(lit, scale, scale, left, top), WordZ), front);
    }
    return model;
}

void Save(const Model &model, const std::string &directory, const char *name) {
    if (model.VertexCount() % 4 != 0)
        throw std::runtime_error(std::string(name) + ": not a multiple of four vertices");
    model.Write(directory + "/" + name);
    std::printf("%-12s %4zu vertices, %3zu quads\n", name, model.VertexCount(), model.QuadCount());
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <models directory>\n", argv[0]);
        return 2;
    }
    try {
        const std::string directory = argv[1];
        const Model word = Word();
        if (word.QuadCount() != WordQuads)
            throw std::runtime_error("korvena.3d must hold 420 vertices");
        Save(Platter(), directory, "quenlax.3d");
        Save(Floppy(), directory, "diska.3d");
        Save(Dot(), directory, "tochka.3d");
        Save(word, directory, "korvena.3d");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "generate_models: %s\n", error.what());
        return 1;
    }
    return 0;
}
