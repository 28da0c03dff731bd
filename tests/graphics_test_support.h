// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A fresh headless machine in the 640 x 480, 16-colour graphics mode, for the suites that draw.
#pragma once

#include <cstdint>

#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"

inline void StartGraphicsMachine() {
    headless::Reset();
    int16_t driver = VGA, mode = VGAHi;
    InitGraph(driver, mode, "");
}
