// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The machine's input: the key table and key buffer, ReadKey and ReadLn, and the pointer device
// behind interrupt 33h.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"

namespace {

using machine::HostKey;
using namespace std::literals;

// The pointer, key buffer and poll settings outlive a test, so each test starts from a reset and
// sees nothing that the one before it left.
class MachineInput : public ::testing::Test {
protected:
    void SetUp() override { headless::Reset(); }
};

// Issues interrupt 33h and returns the registers as the handler left them. BX can't be passed, so
// the tests of function 5, which picks its button through BX, fill their own registers.
Registers Mouse(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    Registers registers;
    registers.AX = function;
    registers.CX = cx;
    registers.DX = dx;
    Intr(0x33, registers);
    return registers;
}

struct KeyCase {
    HostKey Key;
    std::string Bytes;
};
// Extended keys are a zero byte and then a code. The s suffix keeps that zero: as a plain C
// string, "\0\x48" would end at its first byte and give an empty row.
const std::vector<KeyCase> KeyCases = {
    {HostKey::Escape, "\x1B"},      {HostKey::Enter, "\r"},       {HostKey::Backspace, "\b"},
    {HostKey::Tab, "\t"},           {HostKey::Space, " "},        {HostKey::Up, "\0\x48"s},
    {HostKey::Down, "\0\x50"s},     {HostKey::Left, "\0\x4B"s},   {HostKey::Right, "\0\x4D"s},
    {HostKey::Home, "\0\x47"s},     {HostKey::End, "\0\x4F"s},    {HostKey::PageUp, "\0\x49"s},
    {HostKey::PageDown, "\0\x51"s}, {HostKey::Insert, "\0\x52"s}, {HostKey::Delete, "\0\x53"s},
    {HostKey::F1, "\0\x3B"s},       {HostKey::F2, "\0\x3C"s},     {HostKey::F3, "\0\x3D"s},
    {HostKey::F4, "\0\x3E"s},       {HostKey::F5, "\0\x3F"s},     {HostKey::F6, "\0\x40"s},
    {HostKey::F7, "\0\x41"s},       {HostKey::F8, "\0\x42"s},     {HostKey::F9, "\0\x43"s},
    {HostKey::F10, "\0\x44"s},      {HostKey::F11, "\0\x85"s},    {HostKey::F12, "\0\x86"s},
};

TEST_F(MachineInput, EveryKeyReadsBackAsItsPcBytes) {
    for (const KeyCase &row : KeyCases) {
        SCOPED_TRACE(static_cast<int>(row.Key));
        EXPECT_EQ(machine::KeyBytes(row.Key), row.Bytes);
        ASSERT_TRUE(machine::FeedKeys(machine::KeyBytes(row.Key)));
        std::string read;
        // One ReadKey returns one byte, so an extended key needs two calls. The KeyPressed check
        // after the loop shows that no further byte was queued.
        for (std::size_t i = 0; i < row.Bytes.size(); ++i)
            read.push_back(ReadKey());
        EXPECT_EQ(read, row.Bytes);
        EXPECT_FALSE(KeyPressed());
    }
}

// With Num Lock off the keypad's digits are the cursor keys printed under them.
TEST_F(MachineInput, KeypadDigitsAreTheirCursorKeys) {
    const std::pair<char, std::string> rows[] = {
        {'0', "\0\x52"s}, {'1', "\0\x4F"s}, {'2', "\0\x50"s}, {'3', "\0\x51"s}, {'4', "\0\x4B"s},
        {'6', "\0\x4D"s}, {'7', "\0\x47"s}, {'8', "\0\x48"s}, {'9', "\0\x49"s}, {'.', "\0\x53"s},
    };
    for (const auto &[legend, bytes] : rows) {
        SCOPED_TRACE(legend);
        std::optional<HostKey> key = machine::KeypadKey(legend);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(machine::KeyBytes(*key), bytes);
    }
    // The middle key has no cursor key under it, so the lookup gives an empty optional.
    EXPECT_FALSE(machine::KeypadKey('5').has_value());
    EXPECT_FALSE(machine::KeypadKey('+').has_value()); // it types its character
}

TEST_F(MachineInput, KeyPressedLeavesTheKeyAndReadKeyTakesItInOrder) {
    headless::PushKeys("a+");
    // Asking twice shows that KeyPressed doesn't consume: both bytes are still pending afterwards.
    EXPECT_TRUE(KeyPressed());
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(headless::PendingKeys(), 2u);
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_EQ(ReadKey(), '+');
    EXPECT_FALSE(KeyPressed());
}

TEST_F(MachineInput, HostKeysBeyondTheBufferAreDroppedWhole) {
    // Leaves room for exactly one byte. Up needs two, so it is refused without storing its zero
    // byte alone, which would make the next byte typed read as an extended code. The "y" then fits
    // and fills the buffer, and "z" is refused.
    ASSERT_TRUE(machine::FeedKeys(std::string(machine::HostKeyBufferLimit - 1, 'x')));
    EXPECT_FALSE(machine::FeedKeys(machine::KeyBytes(HostKey::Up)));
    EXPECT_TRUE(machine::FeedKeys("y"));
    EXPECT_FALSE(machine::FeedKeys("z"));
    EXPECT_EQ(headless::PendingKeys(), machine::HostKeyBufferLimit);
}

TEST_F(MachineInput, ReadLnEditsWithBackspaceAndStopsAtEnter) {
    // Traced: "ab" loses its b and becomes "ac", the extended Up key adds nothing, d makes "acd",
    // three backspaces empty the line, and "xy" is what Enter returns. The literal is split before
    // the d because d is a hexadecimal digit and would otherwise be taken into the \x48 escape.
    headless::PushKeys("ab\bc\0\x48"
                       "d\b\b\bxy\rrest"s);
    EXPECT_EQ(ReadLn(), "xy");
    EXPECT_EQ(headless::PendingKeys(), 4u); // what follows Enter stays for the next read
}

TEST_F(MachineInput, ReadKeyOnAnEmptyScriptEndsAfterTheIdleLimit) {
    headless::SetIdlePollLimit(100);
    // The idle limit counts polls that find no key, so the wait makes exactly 100 of them before
    // it throws.
    uint64_t before = headless::PollCount();
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
    EXPECT_EQ(headless::PollCount() - before, 100u);
    EXPECT_THROW(ReadLn(), headless::ScriptExhausted);
}

TEST_F(MachineInput, AKeyTypedFromThePollHookIsRead) {
    headless::SetIdlePollLimit(100);
    // The hook runs inside ReadKey's own polling. Poll 50 comes before the limit of 100, and the
    // equality test pushes the key just once.
    headless::SetPollHook([] {
        if (headless::PollCount() == 50)
            headless::PushKey('n');
    });
    EXPECT_EQ(ReadKey(), 'n');
}

TEST_F(MachineInput, ResetFindsTheDeviceAndCentresIt) {
    // Leaves both a pending motion and a 3 x 3 ratio behind, so that the checks below can tell
    // whether the reset clears them.
    headless::SetPointer(17, 33, 0);
    Mouse(0x0F, 3, 3);
    Registers reset = Mouse(0x00);
    EXPECT_EQ(reset.AX, 0xFFFF);
    EXPECT_EQ(reset.BX, 3);
    Registers state = Mouse(0x03);
    EXPECT_EQ(state.CX, 320);
    EXPECT_EQ(state.DX, 240);
    Registers motion = Mouse(0x0B);
    EXPECT_EQ(motion.CX, 0); // the move before the reset is forgotten
    EXPECT_EQ(motion.DX, 0);
    // From the centre at 320, 240 this is 8 pixels each way: 8 * 8 / 8 = 8 mickeys across and 8 *
    // 16 / 8 = 16 down.
    headless::SetPointer(328, 248, 0); // and the ratio is 8 x 16 again
    motion = Mouse(0x0B);
    EXPECT_EQ(motion.CX, 8);
    EXPECT_EQ(motion.DX, 16);
}

TEST_F(MachineInput, WithoutADeviceNothingAnswers) {
    headless::SetPointerPresent(false);
    headless::SetPointer(100, 100, 1);
    for (uint16_t function : {0x00, 0x03, 0x04, 0x0B, 0x0F}) {
        // Distinct values in each register show that the call writes none of them. For function 0
        // this leaves AX at 0, which a program reads as no mouse driver.
        Registers registers{function, 0x1111, 0x2222, 0x3333};
        Intr(0x33, registers);
        EXPECT_EQ(registers.AX, function);
        EXPECT_EQ(registers.BX, 0x1111);
        EXPECT_EQ(registers.CX, 0x2222);
        EXPECT_EQ(registers.DX, 0x3333);
    }
}

struct PointerCase {
    int16_t X, Y;
    uint16_t Buttons;
    uint16_t ExpectX, ExpectY;
};
const PointerCase PointerCases[] = {
    {100, 200, 1, 100, 200}, {-5, 500, 2, 0, 479},       {700, -1, 4, 639, 0},
    {639, 479, 3, 639, 479}, {-32768, 32767, 0, 0, 479},
};

TEST_F(MachineInput, ButtonsAndPositionAreClampedToTheScreen) {
    for (const PointerCase &row : PointerCases) {
        SCOPED_TRACE(row.X);
        headless::SetPointer(row.X, row.Y, row.Buttons);
        Registers state = Mouse(0x03);
        EXPECT_EQ(state.BX, row.Buttons);
        EXPECT_EQ(state.CX, row.ExpectX);
        EXPECT_EQ(state.DX, row.ExpectY);
        // A negative position travels as its 16-bit pattern: -5 becomes 65531, which must be read
        // as signed to clamp to 0 and not to 639.
        Mouse(0x04, uint16_t(row.X), uint16_t(row.Y)); // the program's move clamps the same way
        // Feeds the pointer's own position back with no buttons, which releases them for the next
        // row without moving the pointer.
        headless::SetPointer(headless::Pointer().X, headless::Pointer().Y, 0);
        state = Mouse(0x03);
        EXPECT_EQ(state.CX, row.ExpectX);
        EXPECT_EQ(state.DX, row.ExpectY);
    }
}

TEST_F(MachineInput, APressIsReportedOnceEvenWhenReleasedBeforeTheRead) {
    // The press and its release both come before the first read, so the press has to be
    // remembered. The first read reports it and clears it.
    headless::SetPointer(50, 60, 1);
    headless::SetPointer(50, 60, 0);
    EXPECT_EQ(Mouse(0x03).BX, 1);
    EXPECT_EQ(Mouse(0x03).BX, 0);
    headless::SetPointer(50, 60, 2); // held: reported as long as it is held
    EXPECT_EQ(Mouse(0x03).BX, 2);
    EXPECT_EQ(Mouse(0x03).BX, 2);
    headless::SetPointer(50, 60, 0);
    EXPECT_EQ(Mouse(0x03).BX, 0);
}

// Function 5: each button's presses since the last call for it, and where the last one was.
TEST_F(MachineInput, PressDataCountsEachButtonsPressesSinceTheLastCall) {
    headless::SetPointer(50, 60, 1);
    headless::SetPointer(50, 60, 0);
    // Left goes down a second time while right goes down for the first, so the counts are 2 and 1,
    // both last pressed at 70, 80.
    headless::SetPointer(70, 80, 3); // left again, right too
    Registers left;
    left.AX = 5, left.BX = 0;
    Intr(0x33, left);
    EXPECT_EQ(left.AX, 3) << "the buttons down now";
    EXPECT_EQ(left.BX, 2);
    EXPECT_EQ(left.CX, 70);
    EXPECT_EQ(left.DX, 80);
    Registers again;
    again.AX = 5, again.BX = 0;
    Intr(0x33, again);
    EXPECT_EQ(again.BX, 0) << "the count starts again after each call";
    Registers right;
    right.AX = 5, right.BX = 1;
    Intr(0x33, right);
    EXPECT_EQ(right.BX, 1) << "the right button counts apart";
    Mouse(0x00);
    headless::SetPointer(70, 80, 0);
    Registers afterReset;
    afterReset.AX = 5, afterReset.BX = 1;
    Intr(0x33, afterReset);
    EXPECT_EQ(afterReset.BX, 0) << "a reset forgets the presses";
}

// The intro and the CD-ROM search take the key that stopped them, both bytes of an extended key;
// the results door drops what was typed before it; neither brings a key typed later.
TEST_F(MachineInput, TakingAndDroppingWaitingKeys) {
    // Four bytes, of which the zero and the H are one extended key. Taking it whole leaves "ab".
    headless::PushKeys("\0Hab"s);
    TakeWaitingKey();
    EXPECT_EQ(headless::PendingKeys(), 2u);
    EXPECT_EQ(ReadKey(), 'a');
    // Queued before the drop on purpose: the drop removes the waiting b but must leave this z for
    // the last ReadKey.
    headless::TypeWhenAsked("z");
    DropWaitingKeys();
    EXPECT_EQ(headless::PendingKeys(), 0u);
    TakeWaitingKey(); // nothing waits: nothing is taken
    EXPECT_FALSE(KeyPressed()) << "a key typed later arrives only when a read waits";
    EXPECT_EQ(ReadKey(), 'z');
}

TEST_F(MachineInput, SettingThePositionCountsNoMotion) {
    // Function 0Bh reports movement by the hand, so a move made by the program must leave its
    // counters at zero even though the position changes.
    Mouse(0x04, 10, 40);
    Registers motion = Mouse(0x0B);
    EXPECT_EQ(motion.CX, 0);
    EXPECT_EQ(motion.DX, 0);
    EXPECT_EQ(Mouse(0x03).CX, 10);
}

// The ratio is in mickeys per 8 pixels, so the expected count is pixels * ratio / 8 with the
// fraction dropped. Three steps of 1 at ratio 5 give 15 / 8, read as 1.
struct MotionCase {
    uint16_t RatioX, RatioY; // 0 keeps the reset's 8 x 16
    int16_t StepX, StepY;    // one move of this many pixels ...
    int Steps;               // ... this many times
    int16_t MickeysX, MickeysY;
};
// The fourth row needs the carried remainder: one pixel at ratio 3 is 3/8 of a mickey, which alone
// would count as 0, but eight of them make 3.
const MotionCase MotionCases[] = {
    {0, 0, 16, 8, 1, 16, 16}, {0, 0, -3, -5, 4, -12, -40}, {3, 3, 8, 8, 1, 3, 3},
    {3, 3, 1, 1, 8, 3, 3},    {3, 3, -1, 1, 16, -6, 6},    {5, 1, 1, 1, 3, 1, 0},
};

TEST_F(MachineInput, MotionIsCountedInMickeysAtTheRatioWithoutLosingRemainders) {
    for (const MotionCase &row : MotionCases) {
        SCOPED_TRACE(row.RatioX * 100 + row.StepX);
        // Recentres the pointer, clears the counts and restores the default ratio, so rows don't
        // affect each other. No row moves more than 16 pixels from the centre, so the screen edge
        // never cuts a move short.
        Mouse(0x00);
        if (row.RatioX != 0)
            Mouse(0x0F, row.RatioX, row.RatioY);
        for (int step = 0; step < row.Steps; ++step) {
            // SetPointer takes an absolute position, so each step is added to where the pointer is
            // now.
            machine::PointerState now = headless::Pointer();
            headless::SetPointer(int16_t(now.X + row.StepX), int16_t(now.Y + row.StepY), 0);
        }
        Registers motion = Mouse(0x0B);
        // Counts are signed 16-bit values in unsigned registers: -12 arrives as 65524.
        EXPECT_EQ(int16_t(motion.CX), row.MickeysX);
        EXPECT_EQ(int16_t(motion.DX), row.MickeysY);
        // Reading the counts clears them, so a second read with no move between gives zero.
        motion = Mouse(0x0B);
        EXPECT_EQ(motion.CX, 0);
        EXPECT_EQ(motion.DX, 0);
    }
}

TEST_F(MachineInput, MotionStopsAtTheScreenEdge) {
    Mouse(0x04, 630, 240);
    headless::SetPointer(700, 240, 0);
    // The pointer goes from 630 to the last column, 639, so 9 pixels count at 8 mickeys per 8
    // pixels, not the 70 the host asked for.
    EXPECT_EQ(int16_t(Mouse(0x0B).CX), 9);
}

} // namespace
