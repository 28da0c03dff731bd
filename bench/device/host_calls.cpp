// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The host's own answers: fcntl, statvfs, io_uring_queue_init_params.
#include "bench/device/host_calls.h"

#include <fcntl.h>
#include <liburing.h>
#include <sys/statvfs.h>

namespace device {

namespace {

int SetDirect(int handle) {
    const int flags = fcntl(handle, F_GETFL);
    // F_SETFL replaces the status flags as a whole, so O_DIRECT is added to those just read;
    // otherwise one such as O_APPEND would be lost.
    return flags < 0 ? -1 : fcntl(handle, F_SETFL, flags | O_DIRECT);
}

int FreeBytes(const char *directory, uint64_t &bytes) {
    struct statvfs status {};
    if (statvfs(directory, &status) != 0)
        return -1;
    // f_bavail counts units of f_frsize, not f_bsize: 1000 free at 4096 gives 4096000 bytes.
    bytes = uint64_t(status.f_bavail) * status.f_frsize;
    return 0;
}

int SetUpRing(unsigned entries, io_uring *ring, io_uring_params *params) {
    return io_uring_queue_init_params(entries, ring, params);
}

HostCalls calls = {SetDirect, FreeBytes, SetUpRing};

} // namespace

// Built afresh from the functions, not copied from calls, so a replacement made through Host()
// never shows up here.
HostCalls HostCallsDefault() { return {SetDirect, FreeBytes, SetUpRing}; }

HostCalls &Host() { return calls; }

} // namespace device
