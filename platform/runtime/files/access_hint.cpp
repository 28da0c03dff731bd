// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The access hint of a random phase: POSIX_FADV_RANDOM, as fio gives for its random jobs.
#include "platform/runtime/files/access_hint.h"

#include <fcntl.h>

namespace {
uint64_t hints = 0;
}

void AdviseRandomReads(const File &file) {
    if (file.Handle < 0)
        return;
    // Advice only: its one failure for a regular file (EINVAL) leaves the kernel's read-ahead.
    posix_fadvise(file.Handle, 0, 0, POSIX_FADV_RANDOM);
    ++hints;
}

uint64_t RandomReadHints() { return hints; }
