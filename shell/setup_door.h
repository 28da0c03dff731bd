// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The setup door: the hard-disk test file's size and the drive letters, chosen by keyboard.
#pragma once

#include <cstdint>

// Sizes in bytes: the start value (6.5 MiB), the floor (1.5 MiB) applied before each key, and
// the largest size '+' reaches, since the size is shown as a 32-bit count.
constexpr int32_t SetupStartSize = 6815744;
constexpr int32_t SetupFloorSize = 1572864;
constexpr int32_t SetupLargestSize = 2147483647;

void SetupDoor();
