// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fuzz target: any key sequence fed to the setup door, the exit door or the results door, with
// the door anywhere a drag can put it and any figures in the result slots. Each door does what
// its keys say (checked against a model of its rules), leaves DoorRect and the heap as they
// were, and draws only inside the framebuffer (AddressSanitizer watches the writes).
#include <cmath>
#include <cstdint>
#include <string>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/dispatch.h"
#include "bench/results_door.h"
#include "fuzz/fuzz_support.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/errors/run_error.h"
#include "shell/exit_door.h"
#include "shell/setup_door.h"

namespace {

using fuzz::Require;

constexpr uint64_t IdlePolls = 16; // polls without a key before the script counts as ended

// The input, taken front to back; 0 once it runs out.
struct Input {
    const uint8_t *Data;
    std::size_t Size, At = 0;
    uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    int32_t Long() { return int32_t(uint32_t(Word()) | uint32_t(Word()) << 16); }
    std::string Rest() {
        const std::size_t from = std::min(At, Size);
        At = Size;
        return std::string(reinterpret_cast<const char *>(Data) + from, Size - from);
    }
};

const char *const Modes[] = {"main", "maina", "FDD", "HDD", "CD", "about"};

// How a door's run ended and how many keys it took.
enum class End { Returned, Halted, ScriptEnded };
struct Outcome {
    End How = End::ScriptEnded;
    std::size_t KeysTaken = 0;
};

template <typename Door> End RunDoor(Door door) {
    try {
        door();
    } catch (const HaltRequest &halt) {
        Require(halt.Code == 0, "the exit door ends with exit code 0");
        return End::Halted;
    } catch (const headless::ScriptExhausted &) {
        return End::ScriptEnded;
    }
    return End::Returned;
}

// The setup door's rules: the floor before each key, '+' doubling up to 2^31 - 1 bytes, '-'
// halving, Esc leaving; then the two letters, Esc at either keeping the old ones.
struct SetupModel {
    Outcome Result;
    uint16_t HddBlocks;
    char HddLetter, CdLetter;
};

SetupModel ModelSetupDoor(const std::string &keys, const AppState &before) {
    SetupModel model{{}, before.HddBlocks, before.HddLetter, before.CdLetter};
    std::size_t i = 0;
    auto next = [&](char &key) {
        if (i == keys.size())
            return false;
        key = keys[i++];
        return true;
    };
    double size = SetupStartSize;
    char key = 0;
    while (key != ' ') {
        if (!next(key))
            return model;
        size = std::max<double>(size, SetupFloorSize);
        if (key == '+' && size * 2 <= SetupLargestSize)
            size *= 2;
        if (key == '-')
            size /= 2;
        if (key == 27) {
            model.Result = {End::Returned, i};
            return model;
        }
    }
    model.HddBlocks = uint16_t(std::nearbyint(size / IoBlockSize));
    char hdd = 0, cd = 0, any = 0;
    if (!next(hdd))
        return model;
    if (hdd != 27) {
        if (!next(cd))
            return model;
        if (cd != 27) {
            model.HddLetter = hdd;
            model.CdLetter = cd;
            if (!next(any))
                return model;
        }
    }
    model.Result = {End::Returned, i};
    return model;
}

// The exit door: the left button alone is yes and the right alone no, before any key; then the
// first 'y' or 'n' decides and every other key is dropped.
Outcome ModelExitDoor(const std::string &keys, uint16_t buttons) {
    if (buttons == 1)
        return {End::Halted, 0};
    if (buttons == 2)
        return {End::Returned, 0};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == 'y')
            return {End::Halted, i + 1};
        if (keys[i] == 'n' || keys[i] == 27) // Esc says no
            return {End::Returned, i + 1};
    }
    return {End::ScriptEnded, keys.size()};
}

Outcome ModelResultsDoor(const std::string &keys) {
    const std::size_t space = keys.find(' ');
    if (space == std::string::npos)
        return {End::ScriptEnded, keys.size()};
    return {End::Returned, space + 1};
}

void StartMachine() {
    headless::Reset();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
    ClearAppState();
    InitAppState();
    MouseInit();
    MouseReset();
    headless::SetIdlePollLimit(IdlePolls);
    // The exit door waits by polling KeyPressed, not ReadKey: end its script the same way.
    static uint64_t idle = 0;
    static std::size_t keysLeft = 0;
    idle = 0;
    keysLeft = 0;
    headless::SetPollHook([] {
        const std::size_t left = headless::PendingKeys() + headless::KeysNotYetTyped();
        idle = left != 0 && left != keysLeft ? 0 : idle + 1;
        keysLeft = left;
        if (idle > IdlePolls)
            throw headless::ScriptExhausted{};
    });
}

bool SameRect(const DoorRectangle &a, const DoorRectangle &b) {
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    Input input{data, size};
    const uint8_t door = input.Byte() % 3;
    StartMachine();
    App.DoorMode = Modes[input.Byte() % std::size(Modes)];
    App.ModeBeforeExit = App.DoorMode;
    const uint16_t buttons = input.Byte() & 7;
    App.DoorRect.X = input.Word();
    App.DoorRect.Y = input.Word();
    for (int slot = 1; slot <= 3; ++slot)
        App.SeqResults[slot] = input.Long();
    App.RandResult = input.Long();
    const std::string keys = input.Rest();
    headless::SetPointer(320, 240, buttons);
    // The results door answers only keys typed once it is seen; the others read what waits.
    if (door == 2)
        headless::TypeWhenAsked(keys);
    else
        headless::PushKeys(keys);

    const AppState before = App;
    const uint32_t heapBefore = HeapUsed();
    Outcome expected;
    Outcome actual;
    if (door == 0) {
        const SetupModel model = ModelSetupDoor(keys, before);
        expected = model.Result;
        actual.How = RunDoor(SetupDoor);
        Require(App.HddBlocks == model.HddBlocks, "HddBlocks follows the size rules");
        Require(App.HddBlocks <= 26624, "no size past the largest the door offers");
        Require(App.HddLetter == model.HddLetter && App.CdLetter == model.CdLetter,
                "the letters are stored together, as typed, unless Esc");
        Require(App.DoorMode == before.DoorMode, "the setup door leaves DoorMode");
    } else if (door == 1) {
        expected = ModelExitDoor(keys, buttons);
        actual.How = RunDoor(ExitDoor);
        if (actual.How == End::Returned)
            Require(App.DoorMode == before.ModeBeforeExit && App.LastDoorMode == App.DoorMode,
                    "cancel puts the mode back and redraws its door");
    } else {
        expected = ModelResultsDoor(keys);
        actual.How = RunDoor([] { ShowResultsDoor(ResultLabels(App.DoorMode.View())); });
        Require(App.DoorMode == before.DoorMode, "the results door leaves DoorMode");
    }
    actual.KeysTaken = keys.size() - headless::PendingKeys() - headless::KeysNotYetTyped();
    if (expected.How == End::ScriptEnded) // a door whose script ran out took every key
        expected.KeysTaken = keys.size();
    headless::SetPollHook(nullptr);

    Require(actual.How == expected.How, "the door ends as its keys say");
    Require(actual.KeysTaken == expected.KeysTaken, "the door reads exactly its keys");
    Require(SameRect(App.DoorRect, before.DoorRect), "DoorRect is untouched");
    for (int slot = 1; slot <= 3; ++slot)
        Require(App.SeqResults[slot] == before.SeqResults[slot], "no door changes a figure");
    Require(App.RandResult == before.RandResult, "no door changes a figure");
    Require(HeapUsed() == heapBefore, "no door keeps a heap block");
    return 0;
}
