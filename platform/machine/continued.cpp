// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The process's stops, as the SIGCONT that follows each one: a counter the stopwatch compares
// across a phase, so a phase timed across a stop is known for what it is.
#include <atomic>
#include <csignal>

#include "platform/machine/host_clock.h"

namespace {

// Lock-free, so the handler's one increment is async-signal-safe.
std::atomic<uint64_t> continues{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

void OnContinued(int) { continues.fetch_add(1); }

bool CatchContinued() {
    struct sigaction action {};
    action.sa_handler = OnContinued;
    // The file operation a stop interrupted goes on; the program sees no EINTR for it.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGCONT, &action, nullptr) == 0;
}

} // namespace

uint64_t TimesContinued() {
    static const bool caught = CatchContinued();
    (void)caught; // without the handler the count stays 0: nothing is marked, as before
    return continues.load();
}
