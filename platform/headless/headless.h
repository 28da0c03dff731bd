// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The headless machine as tests and tools script it: the machine's scripted controls (keys,
// pointer, stepped clock, poll hook, speaker log, the fresh machine) and RunHeadless, which runs a
// body on it. The program never includes this; it runs on whatever machine RunProgram
// (platform/machine/machine.h) starts.
#pragma once

#include "platform/machine/machine.h"
#include "platform/machine/script.h"
