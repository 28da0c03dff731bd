// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The host calls whose answer decides how the device tests run, in one place where a test can
// stand in for the host: a file system that refuses direct I/O, a kernel without io_uring, a
// drive with little room.
#pragma once

#include <cstdint>

struct io_uring;
struct io_uring_params;

namespace device {

struct HostCalls {
    // Turns direct I/O on for an open file: 0, or -1 with errno (EINVAL: the file system has none).
    int (*SetDirect)(int handle);
    // The bytes an unprivileged writer may still fill on the file system of directory: 0, or -1
    // with errno.
    int (*FreeBytes)(const char *directory, uint64_t &bytes);
    // io_uring_queue_init_params: 0, or -errno (ENOSYS, EPERM ...).
    int (*SetUpRing)(unsigned entries, io_uring *ring, io_uring_params *params);
};

// The calls in use: the host's, until a test replaces one (and puts it back: HostCallsDefault).
HostCalls &Host();
HostCalls HostCallsDefault();

} // namespace device
