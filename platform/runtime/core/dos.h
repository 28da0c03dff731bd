// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What random.h, heap.h and str.h declare, each now for the unit that serves it.
#pragma once

// Split off from this header: until each caller includes what it uses.
#include "platform/runtime/core/heap.h"
#include "platform/runtime/core/random.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/core/str.h"
