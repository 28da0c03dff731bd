// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The name that begins the running program's messages, korvena's or korvena-figures'.
#include "platform/runtime/options/program_name.h"

#include <atomic>

namespace {
std::atomic<const char *> programName = "korvena";
} // namespace

const char *ProgramName() { return programName.load(std::memory_order_relaxed); }

void SetProgramName(const char *name) { programName.store(name, std::memory_order_relaxed); }
