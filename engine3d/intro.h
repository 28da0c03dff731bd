// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The animated intro, played once before the main screen.
#pragma once

void PlayIntro();
