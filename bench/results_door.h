// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The results door: the four result slots of the device last tested, until Space.
#pragma once

void ShowResultsDoor();
