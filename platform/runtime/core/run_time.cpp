// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The run-time library's variables: their single instance.
#include "platform/runtime/core/run_time.h"

RunTimeState RunTime{};
