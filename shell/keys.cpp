// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main screen's keys.
#include "shell/keys.h"

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/dispatch.h"
#include "bench/history_door.h"
#include "platform/machine/services.h"
#include "shell/doors.h"

namespace {
// Turns one waiting key into a click or a menu action. MainScreenKey takes the key; a letter or
// digit that names a target on the top bar comes back as a point, which PointerStep dispatches as
// a left click there. Keys meant for the open drive door act at once through the calls in
// doors.cpp and give no point. Whether a door is open decides what Escape, Enter, R and the arrows
// do.
constexpr char Escape = 27, Enter = '\r';
// Extended keys: character 0, then the scan code.
constexpr char ScanF1 = 59, ScanUp = 72, ScanDown = 80;
constexpr int16_t TopBarMiddle = 37; // the hotspots lie above y 75

char Lower(char key) { return key >= 'A' && key <= 'Z' ? char(key - 'A' + 'a') : key; }

std::optional<KeyTarget> PlainKeyTarget(char key) {
    switch (Lower(key)) {
    case 'f':
    case '1':
        return KeyTarget::Floppy;
    case 'h':
    case '2':
        return KeyTarget::HardDisk;
    case 'c':
    case '3':
        return KeyTarget::CdRom;
    case 's':
        return KeyTarget::Setup;
    case 'a':
        return KeyTarget::About;
    case 'q':
        return KeyTarget::Exit;
    default:
        return std::nullopt;
    }
}
} // namespace

// The points must pass the hotspot tests in pointer.cpp, or the click would miss: 432 is the
// middle of the banner's span from 280 to 585, 612 lies right of 585 and 25 left of 70.
ScreenPoint KeyTargetPoint(KeyTarget target) {
    auto icon = [](int row) {
        const IconRow &r = App.IconTable[row];
        return ScreenPoint{int16_t((r.Left + r.Right) / 2), TopBarMiddle};
    };
    switch (target) {
    case KeyTarget::Floppy:
        return icon(1);
    case KeyTarget::HardDisk:
        return icon(2);
    case KeyTarget::CdRom:
        return icon(3);
    case KeyTarget::Setup:
        return {612, TopBarMiddle};
    case KeyTarget::About:
        return {432, TopBarMiddle};
    case KeyTarget::Exit:
        return {25, TopBarMiddle};
    }
    return {0, 0};
}

std::optional<ScreenPoint> MainScreenKey(int16_t x, int16_t y) {
    if (!KeyPressed())
        return std::nullopt;
    const char key = ReadKey();
    // Both bytes of an extended key come in together; a lone 0 is left as no key.
    const char scan = key == 0 && KeyPressed() ? ReadKey() : 0;
    const bool doorOpen = IsDriveMode(App.DoorMode);
    if (key != 0) {
        if (const std::optional<KeyTarget> target = PlainKeyTarget(key))
            return KeyTargetPoint(*target);
        if (key == Escape && !doorOpen)
            return KeyTargetPoint(KeyTarget::Exit);
        if (key == Escape)
            CloseDriveDoor();
        if (key == Enter && doorOpen)
            MenuKeyStart();
        // The device tests on the door's drive, from the doors of a drive they can write.
        if (const BenchTest *door = TestOfMode(App.DoorMode.View());
            Lower(key) == 't' && door && !door->KeyTest.empty()) {
            RunTest("full", door->KeyTest);
            CloseDriveDoor(); // Space has left the results
        }
        if (Lower(key) == 'r' && doorOpen) {
            ShowHistoryDoor(App.DoorMode.View());
            CloseDriveDoor(); // Space has left it
        }
        return std::nullopt;
    }
    if (scan == ScanF1)
        return KeyTargetPoint(KeyTarget::About);
    if ((scan == ScanUp || scan == ScanDown) && doorOpen)
        MenuKeyStep(scan == ScanUp ? -1 : 1, x, y);
    return std::nullopt;
}
