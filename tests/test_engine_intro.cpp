// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The intro script: where it looks for a key, what it has done when it returns, and the key left
// waiting for the main program.
#include "test_engine_support.h"

#include <cmath>
#include <numbers>

#include "engine3d/intro.h"
#include "platform/machine/services.h"

namespace {

using engine_test::EngineTest;
using engine_test::PixelAt;
using engine_test::Vertex;

// Depths of the test models as written.
constexpr int16_t FirstModelZ = 1240;
constexpr int16_t WordZ = 1000;
// A clock that steps a second per reading: every frame wait, of 1 or of 100 hundredths, then
// takes exactly two readings.
constexpr uint32_t Step = 100;
constexpr uint32_t OneWait = 2 * Step;

class IntroTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The first model: a square around the view centre; the word: 105 squares.
        WriteModel("quenlax.3d", {{300, 200, FirstModelZ},
                                  {340, 200, FirstModelZ},
                                  {340, 240, FirstModelZ},
                                  {300, 240, FirstModelZ}});
        WriteModel("diska.3d",
                   {{195, 180, 150}, {235, 180, 150}, {235, 220, 150}, {195, 220, 150}});
        WriteModel("tochka.3d", Repeat({320, 240, 230}, 4));
        std::vector<Vertex> word;
        for (int16_t i = 0; i < 105; ++i) {
            const int16_t x = int16_t(100 + 4 * i);
            word.insert(word.end(), {{x, 200, WordZ},
                                     {int16_t(x + 3), 200, WordZ},
                                     {int16_t(x + 3), 300, WordZ},
                                     {x, 300, WordZ}});
        }
        WriteModel("korvena.3d", word);
        // In true hundredths a wait of a second is exactly one more reading; in timer ticks it
        // would show as 0.99 s now and then and take two.
        headless::UseFineClock(true);
        headless::SetClockStep(Step);
        start_ = headless::Clock();
    }
    uint32_t Elapsed() const { return headless::Clock() - start_; }
    uint32_t start_ = 0;
};

// The intro takes the key that ends it, both bytes of an extended key; a key typed after it
// stays for the next reader.
TEST_F(IntroTest, KeyWaitingAtTheStartDrawsOneFrameWaitsOnceAndIsTaken) {
    headless::PushKeys(std::string("\0Hq", 3));
    PlayIntro();
    EXPECT_EQ(Engine.VertexZ[1], FirstModelZ - 24);
    EXPECT_EQ(Elapsed(), OneWait);
    EXPECT_EQ(Engine.ObjectCount, 0);
    EXPECT_EQ(GetColor(), Yellow);
    // The square's corner (300, 200) at depth 1216, where f = 3.432.
    EXPECT_EQ(PixelAt(314, 214), Yellow);
    ASSERT_EQ(headless::PendingKeys(), 1u);
    EXPECT_EQ(ReadKey(), 'q');
}

// A key that arrives at the first poll after a phase's set-up: where the phase looks for it
// decides how many frame waits the intro makes before it returns.
struct PhaseKeyCase {
    const char *Name;
    bool (*SetUpDone)();
    uint32_t Waits;
    uint8_t Objects;
};

class IntroPhaseKeyTest : public IntroTest, public ::testing::WithParamInterface<PhaseKeyCase> {};

TEST_P(IntroPhaseKeyTest, KeyAtThePhasesFirstPollEndsItAfterItsFirstCheck) {
    const PhaseKeyCase &c = GetParam();
    bool pushed = false;
    headless::SetPollHook([&] {
        if (!pushed && c.SetUpDone()) {
            pushed = true;
            headless::PushKey('k');
        }
    });
    PlayIntro();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(Elapsed(), c.Waits * OneWait);
    EXPECT_EQ(Engine.ObjectCount, c.Objects);
    // The word's approach looks for the key before its first move.
    if (c.Objects == 4) {
        EXPECT_EQ(Engine.VertexZ[Engine.ObjectFirst[3]], WordZ);
    }
    EXPECT_EQ(headless::PendingKeys(), 0u) << "the intro took its key";
}

INSTANTIATE_TEST_SUITE_P(
    Phases, IntroPhaseKeyTest,
    ::testing::Values(
        // The tumble waits for its frame, then looks.
        PhaseKeyCase{"Tumble", [] { return Engine.ObjectCount == 2 && Engine.Plane == 2; }, 50 + 1,
                     2},
        // The scene's spin looks before it waits.
        PhaseKeyCase{"SceneSpin", [] { return Engine.ObjectCount == 2 && Engine.Plane == 1; },
                     50 + 45, 2},
        // The word's approach has no frame wait and looks first.
        PhaseKeyCase{"WordApproach", [] { return Engine.ObjectCount == 4; }, 50 + 45 + 80, 4}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(IntroTest, KeyDuringTheWordsRetreatLetsTheReloadDrawAndPauseThenReturnsUnturned) {
    // The key arrives at the first poll after the word's approach has ended: phase 5 has no
    // check of its own, so that poll is the reload's pause unless phase 5 looks at the keyboard.
    int16_t nearest = WordZ;
    uint32_t pushedAt = 0;
    headless::SetPollHook([&] {
        if (pushedAt != 0 || Engine.ObjectCount < 4)
            return;
        const int16_t z = Engine.VertexZ[Engine.ObjectFirst[3]];
        nearest = std::min(nearest, z);
        if (z > nearest || z == WordZ - 840) {
            pushedAt = Elapsed();
            headless::PushKey(' ');
        }
    });
    PlayIntro();

    // 50 + 45 + 80 frame waits before the pause, then the pause itself.
    EXPECT_EQ(pushedAt, (50 + 45 + 80) * OneWait);
    EXPECT_EQ(Elapsed(), (50 + 45 + 80 + 1) * OneWait);
    // Phase 4 brought the word 840 nearer and phase 5 took it 770 back, all 70 frames (the reload
    // covered the object's first slots; its last ones lie behind slot 420).
    ASSERT_GT(Engine.ObjectFirst[3] + 419, 420);
    for (int32_t slot = 421; slot <= Engine.ObjectFirst[3] + 419; ++slot)
        EXPECT_EQ(Engine.VertexZ[slot], WordZ - 70);
    // The reload put the word in slots 1 to 420 at its file place, converted but not turned.
    EXPECT_EQ(Engine.NextVertex, 421);
    EXPECT_EQ(VertexAt(1), (Vertex{100, 200, WordZ}));
    EXPECT_EQ(VertexAt(420), (Vertex{516, 300, WordZ}));
    EXPECT_EQ(Engine.RotationAxis, 3);
    EXPECT_EQ(Engine.Plane, 3);
    EXPECT_EQ(Engine.RotationCentre[1], 320);
    EXPECT_EQ(Engine.RotationCentre[2], 240);
    EXPECT_EQ(Engine.RotationCentre[3], 230);
    // Its left edge x = 100 at depth 1000 (f = 3) is on the screen at 320 - 220 / 3 = 246.7.
    EXPECT_EQ(PixelAt(247, 213), Yellow);
    EXPECT_EQ(headless::PendingKeys(), 0u) << "the intro took its key";
}

TEST_F(IntroTest, KeyDuringTheFinalSpinIsNoticedAtTheEndOfItsBlockOf32Frames) {
    // The word's first corner converts to this angle about (320, 240): A = 100 - 320, B = -40.
    const float startAngle = float(std::numbers::pi_v<long double> + std::atan(40.0L / 220.0L));
    bool pushed = false;
    headless::SetPollHook([&] {
        // Some frames into the first block of the spin.
        if (!pushed && Engine.NextVertex == 421 && Engine.Plane == 3 &&
            Engine.VertexAngle[1] > startAngle + 1.0f) {
            pushed = true;
            headless::PushKey('x');
        }
    });
    PlayIntro();
    float expected = startAngle;
    for (int frame = 0; frame < 32; ++frame)
        expected = expected + 0.19625f;
    EXPECT_FLOAT_EQ(Engine.VertexAngle[1], expected);
    EXPECT_EQ(headless::PendingKeys(), 0u) << "the intro took its key";
}

} // namespace
