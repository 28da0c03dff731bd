// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Polar rotation: plane choice, the angles of the axis and diagonal points, exact round trips,
// turning, moving, and the newest object's empty extent.
#include "test_engine_support.h"

#include <cmath>
#include <numbers>

#include "engine3d/rotation.h"

namespace {

using engine_test::EngineTest;
using engine_test::Vertex;

// Turns vertices about a centre in two halves: a conversion stores an angle and a radius per
// vertex, and a rebuild writes 16-bit coordinates back from them. The tests share the global
// Engine, set a centre, an axis and the slots in use, and then run convert, turn and rebuild in
// that order. The axis must be set before the conversion, which picks the plane that the rebuild
// works in. The whole-store calls run up to NextVertex, the object calls up to the start of the
// next object.
constexpr double Pi = std::numbers::pi;

class RotationTest : public EngineTest {
protected:
    // Vertices 1 to n from a fixed scatter, as the whole store.
    void Scatter(int32_t n) {
        // A fixed seed in a local variable gives the same scatter on every call, so a failing slot
        // can be reproduced.
        uint32_t seed = 12345;
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            // The shift drops the low bits, which repeat quickly in a generator of this kind. With
            // range 400 the remainder is 0 to 800, so the result lies between -400 and 400.
            return int16_t(int((seed >> 8) % uint32_t(2 * range + 1)) - range);
        };
        // A braced list is evaluated from left to right, so X, Y and Z take their numbers in a
        // fixed order.
        for (int32_t slot = 1; slot <= n; ++slot)
            Put(slot,
                {int16_t(320 + next(400)), int16_t(240 + next(300)), int16_t(150 + next(600))});
        // NextVertex is the first free slot, one past the last vertex.
        Engine.NextVertex = int16_t(n + 1);
    }
};

struct PlaneCase {
    int16_t X, Y, Z;
    int16_t Plane, CentreA, CentreB;
};

TEST_F(RotationTest, PlaneComesFromTheLastZeroOfTheWorkingCentre) {
    // A zero marks the axis to turn about: X gives plane 2 with (A, B) = (Z, Y), Y gives plane 1
    // with (X, Z), and Z gives plane 3 with (X, Y). In {0, 5, 0} both X and Z are zero and the
    // later one wins, so the plane is 3.
    const PlaneCase cases[] = {
        {0, 200, 150, 2, 150, 200}, {320, 0, 230, 1, 320, 230}, {320, 240, 0, 3, 320, 240},
        {0, 0, 77, 1, 0, 77},       {0, 5, 0, 3, 0, 5},         {9, 0, 0, 3, 9, 0},
        {0, 0, 0, 3, 0, 0},
    };
    for (const PlaneCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y << ", " << c.Z);
        // No case expects plane 0, so a choice left over from the case before cannot pass.
        Engine.Plane = 0;
        Engine.WorkingCentre[1] = c.X, Engine.WorkingCentre[2] = c.Y, Engine.WorkingCentre[3] = c.Z;
        ChoosePlane();
        EXPECT_EQ(Engine.Plane, c.Plane);
        EXPECT_EQ(Engine.PlaneCentreA, c.CentreA);
        EXPECT_EQ(Engine.PlaneCentreB, c.CentreB);
    }
    // With no zero the previous choice stays.
    Engine.WorkingCentre[1] = 1, Engine.WorkingCentre[2] = 2, Engine.WorkingCentre[3] = 3;
    // The last case left plane 3 with A = 0. A fresh choice of plane 3 would have set A to 1.
    ChoosePlane();
    EXPECT_EQ(Engine.Plane, 3);
    EXPECT_EQ(Engine.PlaneCentreA, 0);
}

TEST_F(RotationTest, ObjectConversionZeroesOnlyTheWorkingCopyOfItsCentre) {
    Engine.ObjectCount = 1;
    Engine.ObjectFirst[1] = 1;
    Engine.ObjectCentreX[1] = 215, Engine.ObjectCentreY[1] = 200, Engine.ObjectCentreZ[1] = 150;
    // Object 1 is the newest, so it has no vertices to convert, yet the plane is still chosen.
    // Axis 1 zeroes X in the working copy: (0, 200, 150) gives plane 2, A = 150 and B = 200.
    ToPolarObject(1, 1);
    EXPECT_EQ(Engine.Plane, 2);
    EXPECT_EQ(Engine.PlaneCentreA, 150);
    EXPECT_EQ(Engine.PlaneCentreB, 200);
    EXPECT_EQ(Engine.ObjectCentreX[1], 215);

    Engine.RotationCentre[1] = 320, Engine.RotationCentre[2] = 240, Engine.RotationCentre[3] = 230;
    // The axis is still the start-up one, which zeroes Y and so gives plane 1.
    ToPolarAll();
    EXPECT_EQ(Engine.Plane, 1);
    EXPECT_EQ(Engine.PlaneCentreA, 320);
    EXPECT_EQ(Engine.PlaneCentreB, 230);
    Engine.RotationAxis = 3;
    ToPolarAll();
    EXPECT_EQ(Engine.Plane, 3);
    EXPECT_EQ(Engine.PlaneCentreA, 320);
    EXPECT_EQ(Engine.PlaneCentreB, 240);
    // Were the zero written to the real centre, the next conversion about another axis would find
    // two zeros and could pick the wrong plane.
    EXPECT_EQ(Engine.RotationCentre[3], 230);
}

TEST_F(RotationTest, AnglesRunFromPlusATowardsPlusB) {
    struct AngleCase {
        int16_t A, B;
        double Angle, Radius;
    };
    const AngleCase cases[] = {
        {330, 240, 0, 10},
        {320, 250, Pi / 2, 10},
        {310, 240, Pi, 10},
        {320, 230, 3 * Pi / 2, 10},
        {330, 250, Pi / 4, std::sqrt(200.0)},
        {310, 250, 3 * Pi / 4, std::sqrt(200.0)},
        {310, 230, 5 * Pi / 4, std::sqrt(200.0)},
        {330, 230, 7 * Pi / 4, std::sqrt(200.0)},
        {320, 240, 0, 0},
    };
    Engine.NextVertex = 1;
    for (const AngleCase &c : cases)
        Put(Engine.NextVertex++, {c.A, c.B, 0});
    // Plane 3 lets A and B be written directly as X and Y in the table.
    Engine.RotationAxis = 3; // centre (320, 240) in plane 3, A = X and B = Y
    ToPolarAll();
    for (int32_t slot = 1; slot < Engine.NextVertex; ++slot) {
        const AngleCase &c = cases[slot - 1];
        SCOPED_TRACE(testing::Message() << "A " << c.A << ", B " << c.B);
        EXPECT_FLOAT_EQ(Engine.VertexAngle[slot], float(c.Angle));
        EXPECT_FLOAT_EQ(Engine.VertexRadius[slot], float(c.Radius));
    }
    // On the axes the stored angle is exactly the 32-bit float of the exact value.
    EXPECT_EQ(Engine.VertexAngle[2], float(Pi / 2));
    // EXPECT_FLOAT_EQ in the loop accepts a few units in the last place; these comparisons accept
    // none.
    EXPECT_EQ(Engine.VertexAngle[3], float(Pi));
    EXPECT_EQ(Engine.VertexAngle[4], float(3 * Pi / 2));
}

TEST_F(RotationTest, ConvertingAndRebuildingReturnsEveryVertexExactly) {
    // One pass per axis covers all three planes.
    for (int16_t axis : {1, 2, 3}) {
        SCOPED_TRACE(axis);
        Scatter(MaxVertices);
        std::vector<Vertex> before;
        for (int32_t slot = 1; slot <= MaxVertices; ++slot)
            before.push_back(VertexAt(slot));
        Engine.RotationCentre[1] = 321, Engine.RotationCentre[2] = 239,
        Engine.RotationCentre[3] = 151;
        Engine.RotationAxis = axis;
        ToPolarAll();
        // No turn comes between conversion and rebuild, so the error of the 32-bit angle and
        // radius must stay small enough for rounding to give back the same integers.
        RotateAll();
        for (int32_t slot = 1; slot <= MaxVertices; ++slot)
            ASSERT_EQ(VertexAt(slot), before[slot - 1]) << "slot " << slot;
    }
}

TEST_F(RotationTest, WholeStoreRotationLeavesOutAQuadStartingOnTheLastVertex) {
    // Vertices 1 to 5: one whole quad, then a quad that starts on the store's last vertex.
    for (int32_t slot = 1; slot <= 5; ++slot)
        Put(slot, {330, 240, 0});
    Engine.NextVertex = 6;
    Engine.RotationAxis = 3; // plane 3 about (320, 240)
    ToPolarAll();
    // A quarter turn takes the offset (10, 0) to (0, 10), so (330, 240) becomes (320, 250).
    TurnAll(float(Pi / 2));
    RotateAll();
    for (int32_t slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(VertexAt(slot), (Vertex{320, 250, 0})) << "slot " << slot;
    // Slots 5 to 8 would make the second quad, but NextVertex is 6, so the rebuild leaves slot 5
    // as it was put.
    EXPECT_EQ(VertexAt(5), (Vertex{330, 240, 0}));
}

TEST_F(RotationTest, VertexOnTheCentreStaysThereWhileTurning) {
    Put(1, {320, 240, 5});
    Put(2, {330, 240, 5});
    Put(3, {320, 240, 5});
    Put(4, {320, 240, 5});
    Engine.NextVertex = 5;
    Engine.RotationAxis = 3;
    ToPolarAll();
    // With both offsets zero there is no direction to take an angle from; the conversion stores 0
    // for it, and the zero radius keeps the vertex in place at whatever angle.
    EXPECT_EQ(Engine.VertexRadius[1], 0);
    EXPECT_EQ(Engine.VertexAngle[1], 0);
    TurnAll(0.7f);
    RotateAll();
    EXPECT_EQ(VertexAt(1), (Vertex{320, 240, 5}));
    // A growing angle turns clockwise on the screen: +X towards +Y (down).
    EXPECT_EQ(VertexAt(2), (Vertex{int16_t(std::lround(320 + 10 * std::cos(0.7))),
                                   int16_t(std::lround(240 + 10 * std::sin(0.7))), 5}));
}

TEST_F(RotationTest, AnglesKeepGrowingWithEachTurn) {
    Put(1, {330, 240, 0});
    Engine.NextVertex = 5;
    Engine.RotationAxis = 3;
    ToPolarAll();
    float expected = Engine.VertexAngle[1];
    for (int turn = 0; turn < 80; ++turn) {
        TurnAll(0.16f);
        // The expected value is added up in the same 32-bit steps, so it collects the same
        // rounding errors and can be compared exactly; 80 * 0.16f in one product might differ.
        expected = expected + 0.16f;
    }
    EXPECT_EQ(Engine.VertexAngle[1], expected);
    // 12.8 is more than two full turns (about 12.57), so the angle is not brought back below 2 pi.
    EXPECT_NEAR(Engine.VertexAngle[1], 12.8, 1e-4);
}

TEST_F(RotationTest, ObjectOperationsCoverTheirExtentOnlyAndNothingForTheNewest) {
    // The first model (1-4), object 1 (5-8) and the newest object 2 (9-12).
    for (int32_t slot = 1; slot <= 12; ++slot)
        Put(slot, {int16_t(300 + slot), 200, 100});
    Engine.NextVertex = 13;
    Engine.ObjectCount = 2;
    // Object 1 ends where object 2 starts, at slot 9. Object 2 has no following entry, and the 0
    // found there makes its extent empty.
    Engine.ObjectFirst[1] = 5, Engine.ObjectFirst[2] = 9;
    Engine.ObjectCentreX[1] = 0, Engine.ObjectCentreY[1] = 200, Engine.ObjectCentreZ[1] = 100;
    Engine.ObjectCentreX[2] = 0, Engine.ObjectCentreY[2] = 200, Engine.ObjectCentreZ[2] = 100;

    MoveObject(1, 1, 2, 3);
    // Slots 4 and 9 are the neighbours on either side of object 1, where a loop running one slot
    // too far would show.
    EXPECT_EQ(VertexAt(4), (Vertex{304, 200, 100}));
    EXPECT_EQ(VertexAt(5), (Vertex{306, 202, 103}));
    EXPECT_EQ(VertexAt(8), (Vertex{309, 202, 103}));
    EXPECT_EQ(VertexAt(9), (Vertex{309, 200, 100}));

    ToPolarObject(1, 1);
    TurnObject(1, 1.0f);
    EXPECT_EQ(Engine.VertexAngle[4], 0);
    EXPECT_NE(Engine.VertexAngle[5], 0);

    MoveObject(2, 5, 5, 5);
    ToPolarObject(2, 1);
    TurnObject(2, 1.0f);
    // A visible colour is needed because RotateObject also draws; in black, a wrongly drawn quad
    // would go unnoticed.
    SetColor(Yellow);
    RotateObject(2);
    for (int32_t slot = 9; slot <= 12; ++slot) {
        EXPECT_EQ(VertexAt(slot), (Vertex{int16_t(300 + slot), 200, 100}));
        EXPECT_EQ(Engine.VertexAngle[slot], 0);
    }
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        ASSERT_EQ(FramebufferPixels()[i], Black);
}

TEST_F(RotationTest, ObjectStartingOffAQuadBoundaryStopsAtTheLastSlot) {
    Engine.NextVertex = MaxVertices + 1;
    Engine.ObjectCount = 2;
    Engine.ObjectFirst[1] = MaxVertices - 1;
    // Object 2 is there to give object 1 an end. As the newest object, object 1 would have an
    // empty extent and nothing would turn.
    Engine.ObjectFirst[2] = MaxVertices + 1;
    Engine.ObjectCentreX[1] = 320, Engine.ObjectCentreY[1] = 240, Engine.ObjectCentreZ[1] = 0;
    Put(MaxVertices - 1, {330, 240, 0});
    Put(MaxVertices, {320, 250, 0});
    ToPolarObject(1, 3);
    TurnObject(1, float(Pi / 2));
    // A full quad from slot 2999 would reach 3002, past the store. Unlike the whole-store rebuild,
    // this one still turns the two vertices that exist.
    RotateObject(1);
    EXPECT_EQ(VertexAt(MaxVertices - 1), (Vertex{320, 250, 0}));
    EXPECT_EQ(VertexAt(MaxVertices), (Vertex{310, 240, 0}));
}

} // namespace
