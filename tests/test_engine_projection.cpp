// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Projection and drawing: the depth clamp, rounding, 16-bit differences, the quad outline,
// RedrawAll's pending move and DrawThrough's extent.
#include "test_engine_support.h"

#include "engine3d/projection.h"
#include "platform/runtime/core/real.h"

namespace {

using engine_test::EngineTest;
using engine_test::PixelAt;
using engine_test::Vertex;

struct ProjectionCase {
    const char *Name;
    Vertex Point;
    int16_t ScreenX, ScreenY;
};

class ProjectionTest : public EngineTest, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(ProjectionTest, ProjectsToTheExpectedPixel) {
    const ProjectionCase &c = GetParam();
    Put(1, c.Point);
    ProjectVertex(1, 3);
    EXPECT_EQ(Engine.ScreenX[3], c.ScreenX);
    EXPECT_EQ(Engine.ScreenY[3], c.ScreenY);
}

// f = (z + 500) / 500; a point's offset from (320, 220) is divided by f.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectionTest,
    ::testing::Values(
        ProjectionCase{"OnItsOwnPixelAtDepthZero", {17, 400, 0}, 17, 400},
        ProjectionCase{"HalfwayAtDepth500", {20, 420, 500}, 170, 320},
        ProjectionCase{"TwiceAsFarAtDepthMinus250", {300, 230, -250}, 280, 240},
        // One unit in front of the eye: the offset is multiplied by 500.
        ProjectionCase{"ClampedAtMinus499", {321, 221, -499}, 820, 720},
        ProjectionCase{"EyeDepthAsMinus499", {321, 221, -500}, 820, 720},
        ProjectionCase{"BehindTheEyeAsMinus499", {321, 221, -501}, 820, 720},
        ProjectionCase{"FarBehindTheEyeAsMinus499", {321, 221, -32768}, 820, 720},
        ProjectionCase{"CentreAtDepthMinus32768", {320, 220, -32768}, 320, 220},
        ProjectionCase{"CentreAtDepthMinus499", {320, 220, -499}, 320, 220},
        ProjectionCase{"CentreAtDepth1000", {320, 220, 1000}, 320, 220},
        ProjectionCase{"CentreAtDepth32767", {320, 220, 32767}, 320, 220},
        // 320 - 439 / 2 = 100.5 and 220 - 239 / 2 = 100.5: ties go to the even neighbour.
        ProjectionCase{"TieRoundsDownToEven", {-119, -19, 500}, 100, 100},
        ProjectionCase{"TieRoundsUpToEven", {-117, -17, 500}, 102, 102},
        // 320 - (-32700) is 33020, which wraps to -32516 as a 16-bit difference.
        ProjectionCase{"DifferenceWrapsAtSixteenBits", {-32700, 220, 500}, 16578, 220},
        // 32767 + 500 wraps to -32269 as a 16-bit sum: the point flips over the centre.
        ProjectionCase{"DepthSumWrapsAtSixteenBits", {320 + 32269, 220, 32767}, -180, 220}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(EngineTest, ProjectionAgreesWithTheFormulaInExtendedPrecisionEverywhere) {
    // Every depth from behind the eye to far away, with differences that make ties, near-ties
    // and far-off points; the reference is the formula itself on the 6-byte real f.
    const int16_t xs[] = {-32768, -32700, -9000, -1500, -1100, -119, -117, 0,    1,
                          319,    320,    321,   639,   1300,  1500, 5000, 32767};
    for (int32_t z = -600; z <= 3000; ++z) {
        const int16_t depth = z > -500 ? int16_t(z) : int16_t(-499);
        const long double f = Real(static_cast<long double>(int16_t(depth + 500)) / 500).Value();
        for (int16_t x : xs) {
            Put(1, {x, x, int16_t(z)});
            ProjectVertex(1, 1);
            const int16_t expectedX = int16_t(Round(320 - int16_t(320 - x) / f));
            const int16_t expectedY = int16_t(Round(220 - int16_t(220 - x) / f));
            ASSERT_EQ(Engine.ScreenX[1], expectedX) << "x " << x << ", z " << z;
            ASSERT_EQ(Engine.ScreenY[1], expectedY) << "y " << x << ", z " << z;
        }
    }
}

class DrawingTest : public EngineTest {
protected:
    void PutQuad(int32_t first, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        Put(first, {x1, y1, 0});
        Put(first + 1, {x2, y1, 0});
        Put(first + 2, {x2, y2, 0});
        Put(first + 3, {x1, y2, 0});
    }
    void SetUp() override {
        EngineTest::SetUp();
        SetColor(Yellow);
    }
    static int LitPixels() {
        int lit = 0;
        for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
            lit += FramebufferPixels()[i] != Black;
        return lit;
    }
};

TEST_F(DrawingTest, QuadOutlineJoinsCornersOneTwoThreeFourAndOneFour) {
    // Corners in this order make a bow tie: 1-2 and 3-4 are the diagonals, 2-3 and 1-4 the sides.
    Put(1, {100, 100, 0});
    Put(2, {200, 200, 0});
    Put(3, {200, 100, 0});
    Put(4, {100, 200, 0});
    DrawQuad(1);
    EXPECT_EQ(PixelAt(150, 150), Yellow); // both diagonals cross here
    EXPECT_EQ(PixelAt(125, 125), Yellow);
    EXPECT_EQ(PixelAt(175, 125), Yellow);
    EXPECT_EQ(PixelAt(200, 150), Yellow); // 2-3
    EXPECT_EQ(PixelAt(100, 150), Yellow); // 1-4
    EXPECT_EQ(PixelAt(150, 100), Black);  // no 1-3 or 2-4 edge
    EXPECT_EQ(PixelAt(150, 200), Black);
}

TEST_F(DrawingTest, RedrawAllClearsMovesEverythingAndResetsThePendingMove) {
    Engine.NextVertex = 9;
    PutQuad(1, 100, 100, 140, 140);
    PutQuad(5, 300, 300, 340, 340);
    Engine.ObjectCount = 1;
    Engine.ObjectFirst[1] = 5;
    Engine.ObjectCentreX[1] = 10, Engine.ObjectCentreY[1] = 20, Engine.ObjectCentreZ[1] = 30;
    PutPixel(600, 10, White);
    Engine.PendingMove[1] = 0, Engine.PendingMove[2] = 0, Engine.PendingMove[3] = -24;

    RedrawAll();

    EXPECT_EQ(PixelAt(600, 10), Black);
    for (int32_t slot = 1; slot <= 8; ++slot)
        EXPECT_EQ(Engine.VertexZ[slot], -24);
    EXPECT_EQ(Engine.RotationCentre[3], 12 - 24);
    EXPECT_EQ(Engine.ObjectCentreZ[1], 30 - 24);
    EXPECT_EQ(Engine.ObjectCentreX[1], 10);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Engine.PendingMove[i], 0);
    // At depth -24 the corner (100, 100) lies at 320 - 220 * 500 / 476 = 88.9, 220 - 120 * 500 /
    // 476.
    EXPECT_EQ(PixelAt(89, 94), Yellow);
    EXPECT_EQ(PixelAt(100, 100), Black);
    // The second quad's corner (300, 300) at 298.99, 304.03.
    EXPECT_EQ(PixelAt(299, 304), Yellow);
}

TEST_F(DrawingTest, RedrawAllOfAnEmptyStoreOnlyClearsAndMovesTheCentre) {
    PutPixel(5, 5, White);
    Engine.PendingMove[1] = 3;
    RedrawAll();
    EXPECT_EQ(LitPixels(), 0);
    EXPECT_EQ(Engine.RotationCentre[1], 323);
    EXPECT_EQ(Engine.PendingMove[1], 0);
}

TEST_F(DrawingTest, WholeStoreDrawStaysInsideTheStoreWhenTheCountRunsOn) {
    PutQuad(MaxVertices - 3, 10, 10, 50, 50);
    Engine.NextVertex = 32767;
    Engine.PendingMove[1] = 1;
    RedrawAll();
    EXPECT_EQ(Engine.VertexX[MaxVertices], 11);
    EXPECT_EQ(PixelAt(11, 30), Yellow);
}

TEST_F(DrawingTest, DrawThroughDrawsUpToTheEndOfItsObjectAndNothingForTheNewest) {
    // The first model, objects 1 and 2, and the newest object 3 (empty until a fourth is added).
    PutQuad(1, 10, 10, 50, 50);
    PutQuad(5, 110, 10, 150, 50);
    PutQuad(9, 210, 10, 250, 50);
    PutQuad(13, 310, 10, 350, 50);
    Engine.NextVertex = 17;
    Engine.ObjectCount = 3;
    Engine.ObjectFirst[1] = 5, Engine.ObjectFirst[2] = 9, Engine.ObjectFirst[3] = 13;

    DrawThrough(3);
    EXPECT_EQ(LitPixels(), 0);

    DrawThrough(1);
    EXPECT_EQ(PixelAt(10, 30), Yellow);
    EXPECT_EQ(PixelAt(110, 30), Yellow);
    EXPECT_EQ(PixelAt(210, 30), Black);
    EXPECT_EQ(PixelAt(310, 30), Black);
}

} // namespace
