// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A host file descriptor with one owner, closed when the owner goes: no path closes one by hand.
// That close keeps errno as the failure that led there left it; where the close's own result
// counts (a written file, a picture), Close gives it.
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

struct Descriptor {
    int Handle = -1; // -1: none

    Descriptor() = default;
    explicit Descriptor(int handle) : Handle(handle) {}
    Descriptor(Descriptor &&other) noexcept : Handle(other.Release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept {
        if (this != &other) {
            Reset();
            Handle = other.Release();
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { Reset(); }

    // Hands the descriptor on to a new owner.
    int Release() { return std::exchange(Handle, -1); }
    // Closes it now, errno unchanged.
    void Reset() {
        if (Handle >= 0) {
            const int saved = errno;
            close(Release());
            errno = saved;
        }
    }
    // Closes it now: 0, or -1 with errno set by the close. Having none is 0.
    int Close() {
        const int handle = Release();
        return handle < 0 ? 0 : close(handle);
    }
};
