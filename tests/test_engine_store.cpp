// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The model store and loader: start-up defaults, LoadModel and AddObject, and bad model files.
#include "test_engine_support.h"

#include <initializer_list>

#include "engine3d/projection.h"
#include "engine3d/rotation.h"
#include "platform/runtime/core/heap.h"

namespace {

using engine_test::EngineTest;
using engine_test::RunTimeErrorOf;
using engine_test::Vertex;

// Loads model files that the tests write to the fixture's temporary C: drive, then checks the
// vertex slots, counters and error codes left in the global Engine. The fixture clears and starts
// the engine before each test, and within a test every call builds on what the previous one left,
// so the order of loads matters. Slots count from 1 and NextVertex is the slot after the last one
// counted. LoadModel takes its file name from Engine.ModelName, while AddObject is given one,
// places its vertices from NextVertex on and enters the object in the table.
constexpr Vertex Square[4] = {{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}};

class ModelStoreTest : public EngineTest {
protected:
    // The coordinates carry the vertex's index, so a slot's content shows which file and which
    // place in it the slot came from: Quads(10, 2) puts {14, 4, 7} in slot 5.
    std::vector<Vertex> Quads(int16_t firstX, std::size_t quads) {
        std::vector<Vertex> vertices;
        for (std::size_t i = 0; i < quads * 4; ++i)
            vertices.push_back({int16_t(firstX + i), int16_t(i), int16_t(7)});
        return vertices;
    }
    // The first model, base.3d: two quads from X 10 in slots 1 to 8.
    void LoadBase() {
        WriteModel("base.3d", Quads(10, 2));
        Engine.ModelName = "base.3d";
        LoadModel();
    }
    // Every slot of the store set to a value no model file here holds.
    void FillStore(int16_t value) {
        for (int32_t slot = 1; slot <= MaxVertices; ++slot)
            Put(slot, {value, value, value});
    }
};

// SetUp has already run EngineInit, so the body only reads its results. The heap total is exact,
// 24000 + 18000 = 42000 bytes, so one more block left allocated fails the test.
TEST_F(ModelStoreTest, EngineInitStartsGraphicsTheMouseAndAnEmptyStore) {
    // Five arrays of 3000 slots: angle and radius as 4-byte reals, X, Y and Z as 16-bit words.
    EXPECT_EQ(HeapUsed(), 2u * 3000 * 4 + 3u * 3000 * 2);
    // ASSERT stops at the first bad slot; EXPECT could report thousands.
    for (int32_t slot = 1; slot <= MaxVertices; ++slot) {
        ASSERT_EQ(VertexAt(slot), (Vertex{0, 0, 0})) << "slot " << slot;
        ASSERT_EQ(Engine.VertexAngle[slot], 0) << "slot " << slot;
        ASSERT_EQ(Engine.VertexRadius[slot], 0) << "slot " << slot;
    }
    EXPECT_TRUE(GraphicsModeSet());
    // The driver was reset in text mode, then given the ratio 3 : 3 and the position (10, 40).
    EXPECT_TRUE(Mouse.MousePresent);
    EXPECT_EQ(headless::Pointer().RatioX, 3);
    EXPECT_EQ(headless::Pointer().RatioY, 3);
    EXPECT_EQ(headless::Pointer().X, 10);
    EXPECT_EQ(headless::Pointer().Y, 40);
}

TEST_F(ModelStoreTest, TheDefaultModelIsPiceFromTheModelFolderOfDriveCIntoSlotOne) {
    WriteModel("pice.3d", {std::begin(Square), std::end(Square)});
    WriteModel("object.3d", Quads(100, 1));
    // No name is set before this call, so it opens whatever start-up left in ModelName.
    LoadModel();
    EXPECT_EQ(Engine.NextVertex, 5);
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(VertexAt(slot), Square[slot - 1]);
    // The object table starts empty: the first object added follows the model.
    AddObject("object.3d");
    EXPECT_EQ(Engine.ObjectCount, 1);
    EXPECT_EQ(Engine.ObjectFirst[1], 5);
    EXPECT_EQ(VertexAt(5), (Vertex{100, 0, 7}));
}

TEST_F(ModelStoreTest, TheDefaultViewLooksAtItsCentreFromDistance500) {
    struct Point {
        Vertex At;
        int16_t ScreenX, ScreenY;
    };
    // With f = (z + 500) / 500, depth 500 gives f = 2: 320 - 300 / 2 = 170 and 220 + 200 / 2 =
    // 320. Depth -600 counts as -499, so f = 1 / 500 and an offset of 1 becomes 500.
    const Point points[] = {
        {{320, 220, 3000}, 320, 220}, // the view centre, at any depth
        {{20, 420, 500}, 170, 320},   // 500 behind the screen: half the offset
        {{321, 221, -600}, 820, 720}, // behind the eye: as one unit in front, 500 times
    };
    for (const Point &p : points) {
        SCOPED_TRACE(testing::Message() << p.At);
        Put(1, p.At);
        ProjectVertex(1, 1);
        EXPECT_EQ(Engine.ScreenX[1], p.ScreenX);
        EXPECT_EQ(Engine.ScreenY[1], p.ScreenY);
    }
}

// The whole-store rotation turns about an axis through the rotation centre (320, 240, 12): by
// default the one parallel to Y. Ten angle steps make one radian.
TEST_F(ModelStoreTest, TheDefaultRotationTurnsAboutTheCentreByTheAngleStep) {
    const float step = float(Engine.AngleStep.Value());
    auto turnTenSteps = [step](std::initializer_list<Vertex> quad) {
        int32_t slot = 1;
        for (const Vertex &v : quad)
            Put(slot++, v);
        // Put does not count vertices, so NextVertex is set by hand to make the whole-store calls
        // cover slots 1 to 4.
        Engine.NextVertex = 5;
        // Each quad needs its own conversion before it is turned, and the new coordinates are read
        // only after RotateAll.
        ToPolarAll();
        for (int i = 0; i < 10; ++i)
            TurnAll(step);
        RotateAll();
    };

    // About Y through X 320, Z 12, from +X towards +Z; Y and the points on the axis stay.
    turnTenSteps({{420, 100, 12}, {320, 240, 112}, {320, 77, 12}, {320, 240, 12}});
    EXPECT_EQ(VertexAt(1), (Vertex{374, 100, 96})); // 320 + 100 cos 1, 12 + 100 sin 1
    // 100 sin 1 is 84.15 and 100 cos 1 is 54.03, so X is 235.85 and must be rounded to 236, not
    // cut to 235; Z is 66.03.
    EXPECT_EQ(VertexAt(2), (Vertex{236, 240, 66})); // 320 - 100 sin 1, 12 + 100 cos 1
    // A point on the axis has radius 0, where no angle is defined; it must still come back
    // unchanged.
    EXPECT_EQ(VertexAt(3), (Vertex{320, 77, 12}));
    EXPECT_EQ(VertexAt(4), (Vertex{320, 240, 12}));

    // About Z, through X 320, Y 240.
    Engine.RotationAxis = 3;
    // Depths 55 and 9 differ from the centre's 12, so a turn that touched Z would show.
    turnTenSteps({{420, 240, 55}, {320, 340, 55}, {320, 240, 9}, {320, 240, 12}});
    EXPECT_EQ(VertexAt(1), (Vertex{374, 324, 55}));
    EXPECT_EQ(VertexAt(2), (Vertex{236, 294, 55}));
    EXPECT_EQ(VertexAt(3), (Vertex{320, 240, 9}));
}

TEST_F(ModelStoreTest, FirstModelOpensFromTheModelDirectoryOfDriveC) {
    WriteModel("quenlax.3d", {std::begin(Square), std::end(Square)});
    Engine.ModelName = "quenlax.3d";
    LoadModel();
    EXPECT_EQ(Engine.NextVertex, 5);
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(VertexAt(slot), Square[slot - 1]);
    EXPECT_FALSE(Engine.AppendMode);
}

TEST_F(ModelStoreTest, CountOfZeroOrLessReadsNothingButStillMakesAnObject) {
    LoadBase();
    // -32768 has no positive counterpart in 16 bits, so code that negated the count would be
    // caught here.
    for (int16_t count : {0, -1, -32768}) {
        SCOPED_TRACE(count);
        // The vertex words behind a count of 0 or less are never taken.
        WriteWords("empty.3d", {count, 1, 2, 3, 4, 5, 6});
        Engine.ModelName = "empty.3d";
        LoadModel();
        // A count of -1 must not pull NextVertex back to 8.
        EXPECT_EQ(Engine.NextVertex, 9);
        EXPECT_EQ(VertexAt(1), (Vertex{10, 0, 7}));
    }
    // The file still holds the last count written, -32768.
    AddObject("empty.3d");
    EXPECT_EQ(Engine.ObjectCount, 1);
    EXPECT_EQ(Engine.ObjectFirst[1], 9);
    EXPECT_EQ(Engine.NextVertex, 9);
    EXPECT_EQ(VertexAt(9), (Vertex{0, 0, 0}));
}

TEST_F(ModelStoreTest, TwoObjectsInARowShareABoundaryAndTheNewestIsEmpty) {
    WriteModel("first.3d", Quads(100, 3));
    WriteModel("second.3d", Quads(200, 1));
    LoadBase();
    AddObject("first.3d");
    AddObject("second.3d");

    EXPECT_EQ(Engine.ObjectCount, 2);
    EXPECT_EQ(Engine.ObjectFirst[0], 0);
    EXPECT_EQ(Engine.ObjectFirst[1], 9);
    // The base fills slots 1 to 8 and the first object's 12 vertices slots 9 to 20, so the second
    // starts at 21 and ends at 24.
    EXPECT_EQ(Engine.ObjectFirst[2], 21);
    EXPECT_EQ(Engine.ObjectFirst[3], 0);
    EXPECT_EQ(Engine.NextVertex, 25);
    EXPECT_EQ(ObjectEnd(1), 21);
    // An object's end is the next object's first slot. The newest has no successor, so its end
    // reads 0 and it counts as empty although slots 21 to 24 are filled.
    EXPECT_EQ(ObjectEnd(2), 0);
    EXPECT_EQ(VertexAt(9), (Vertex{100, 0, 7}));
    EXPECT_EQ(VertexAt(21), (Vertex{200, 0, 7}));
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(Engine.ObjectCentreX[k], 320);
        EXPECT_EQ(Engine.ObjectCentreY[k], 240);
        EXPECT_EQ(Engine.ObjectCentreZ[k], 50);
    }
    EXPECT_EQ(Engine.ModelName, "base.3d");
    EXPECT_FALSE(Engine.AppendMode);
}

TEST_F(ModelStoreTest, ReloadIntoSlotOneOverwritesInPlaceAndCountsOn) {
    WriteModel("object.3d", Quads(100, 2));
    WriteModel("small.3d", Quads(500, 1));
    LoadBase();
    AddObject("object.3d");
    AddObject("object.3d");

    Engine.ModelName = "small.3d";
    Engine.AppendMode = false;
    LoadModel();
    // NextVertex grows by the 4 vertices read although they went into slots 1 to 4, so it no
    // longer marks the end of the filled slots.
    EXPECT_EQ(Engine.NextVertex, 25 + 4);
    EXPECT_EQ(VertexAt(1), (Vertex{500, 0, 7}));
    EXPECT_EQ(VertexAt(4), (Vertex{503, 3, 7}));
    // The smaller model replaces four slots; the base's fifth vertex stays behind it.
    EXPECT_EQ(VertexAt(5), (Vertex{14, 4, 7}));
    EXPECT_EQ(VertexAt(9), (Vertex{100, 0, 7}));
    EXPECT_EQ(Engine.ObjectCount, 2);
    EXPECT_EQ(Engine.ObjectFirst[1], 9);
    EXPECT_EQ(Engine.ObjectFirst[2], 17);
}

TEST_F(ModelStoreTest, LongNameIsCutToThirtyCharactersAndTheNameIsPutBack) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz.3d1";
    ASSERT_EQ(thirty.size(), 30u);
    WriteModel(thirty, {std::begin(Square), std::end(Square)});
    Engine.ModelName = "before.3d";
    // The file exists only under the 30-character name, so the 31-character one opens it only if
    // it is cut.
    AddObject(thirty + "x");
    EXPECT_EQ(Engine.NextVertex, 5);
    EXPECT_EQ(VertexAt(1), Square[0]);
    EXPECT_EQ(Engine.ModelName, "before.3d");
}

TEST_F(ModelStoreTest, BytesBehindTheLastVertexAreNeverRead) {
    // Whole records and half a record behind the announced vertices.
    WriteModel("tail.3d", {std::begin(Square), std::end(Square)},
               std::string("\x01\x02\x03\x04\x05", 5));
    Engine.ModelName = "tail.3d";
    LoadModel();
    EXPECT_EQ(Engine.NextVertex, 5);
    EXPECT_EQ(VertexAt(4), Square[3]);
    // Had the tail been read, X would be 0x0201 = 513.
    EXPECT_EQ(VertexAt(5), (Vertex{0, 0, 0}));
}

TEST_F(ModelStoreTest, FileThatEndsEarlyIsReadPastEnd) {
    // Four vertices announced, three and a half present.
    WriteWords("short.3d", {4, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4});
    Engine.ModelName = "short.3d";
    EXPECT_EQ(RunTimeErrorOf(LoadModel), DosErrorCode::DiskReadError);
    // The fourth vertex has X and Y in the file but no Z; its X is not stored, and NextVertex
    // counts just the three whole vertices.
    EXPECT_EQ(Engine.VertexX[4], 0);
    EXPECT_EQ(Engine.NextVertex, 4);

    WriteWords("nothing.3d", {});
    Engine.ModelName = "nothing.3d";
    EXPECT_EQ(RunTimeErrorOf(LoadModel), DosErrorCode::DiskReadError);
}

TEST_F(ModelStoreTest, MissingModelEndsWithFileNotFound) {
    Engine.ModelName = "absent.3d";
    EXPECT_EQ(RunTimeErrorOf(LoadModel), DosErrorCode::FileNotFound);
    // The directory starts at the colon, without the drive letter. A missing folder gives a
    // different error from a missing file.
    Engine.ModelDir = ":\\no\\such\\";
    EXPECT_EQ(RunTimeErrorOf(LoadModel), DosErrorCode::PathNotFound);
}

struct FitCase {
    const char *Name;
    int16_t NextVertex; // where AddObject starts
    int16_t Count;
    uint16_t Error; // 0: the model fits
};

class ModelFitTest : public ModelStoreTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ModelFitTest, ModelPassingSlot3000IsRefusedBeforeAnyWrite) {
    const FitCase &c = GetParam();
    // -7 differs from the model's 1, 2, 3 and from the zeros of a fresh store, so any write shows.
    FillStore(-7);
    WriteModel("model.3d", Repeat({1, 2, 3}, std::size_t(c.Count)));
    Engine.NextVertex = c.NextVertex;
    const uint16_t error = RunTimeErrorOf([] { AddObject("model.3d"); });
    EXPECT_EQ(error, c.Error);
    if (c.Error == 0) {
        EXPECT_EQ(VertexAt(MaxVertices), (Vertex{1, 2, 3}));
        EXPECT_EQ(Engine.NextVertex, MaxVertices + 1);
        return;
    }
    EXPECT_EQ(Engine.NextVertex, c.NextVertex);
    // For a start behind the store, such as 3001, the loop has no slot to check and the unchanged
    // NextVertex is the evidence.
    for (int32_t slot = std::max<int32_t>(c.NextVertex, 1); slot <= MaxVertices; ++slot)
        ASSERT_EQ(VertexAt(slot), (Vertex{-7, -7, -7})) << "slot " << slot;
}

// The last slot used is NextVertex + Count - 1: 2997 + 4 - 1 = 3000 fits, 2998 + 4 - 1 = 3001 does
// not. For HugeCount, 1 + 32767 would wrap to -32768 in 16 bits and seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelFitTest,
    ::testing::Values(FitCase{"EndsOnTheLastSlot", 2997, 4, 0},
                      FitCase{"OneVertexTooMany", 2998, 4, DosErrorCode::RangeCheck},
                      FitCase{"WholeStoreFromSlotOne", 1, 3000, 0},
                      FitCase{"LargerThanTheStore", 1, 3001, DosErrorCode::RangeCheck},
                      FitCase{"HugeCount", 1, 32767, DosErrorCode::RangeCheck},
                      FitCase{"BehindAFullStore", 3001, 4, DosErrorCode::RangeCheck},
                      FitCase{"FarBehindTheStore", 30000, 4, DosErrorCode::RangeCheck}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ModelStoreTest, ReloadsIntoSlotOneKeepTheCountSixteenBit) {
    WriteModel("model.3d", Quads(1, 2));
    Engine.ModelName = "model.3d";
    // 32759 + 8 is 32767, the largest 16-bit value. The next reload would need 32775, so it is
    // refused although its vertices would go to slots 1 to 8.
    Engine.NextVertex = 32759;
    LoadModel();
    EXPECT_EQ(Engine.NextVertex, 32767);
    EXPECT_EQ(RunTimeErrorOf(LoadModel), DosErrorCode::RangeCheck);
    EXPECT_EQ(Engine.NextVertex, 32767);
}

TEST_F(ModelStoreTest, TheTwoHundredFiftySixthObjectIsRefused) {
    // Models without vertices keep the store from filling up, so the object table's limit is the
    // one reached.
    WriteModel("empty.3d", {});
    for (int k = 1; k <= 255; ++k)
        AddObject("empty.3d");
    EXPECT_EQ(Engine.ObjectCount, 255);
    EXPECT_EQ(RunTimeErrorOf([] { AddObject("empty.3d"); }), DosErrorCode::RangeCheck);
    EXPECT_EQ(Engine.ObjectCount, 255);
    // A byte counter would wrap from 255 to 0, and the refused object would then land in entry 0.
    EXPECT_EQ(Engine.ObjectFirst[0], 0);
    EXPECT_EQ(ObjectEnd(255), 0);
}

} // namespace
