// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one owner of a host descriptor: closed exactly once, when its last owner goes, with errno
// left as the failure that led there set it.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/runtime/drives/descriptor.h"

namespace {

bool IsOpen(int handle) { return fcntl(handle, F_GETFD) != -1; }

int OpenNull() {
    const int handle = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(handle, 0);
    return handle;
}

TEST(Descriptor, ClosesOnceWhenItsLastOwnerGoes) {
    int first = -1, second = -1;
    {
        std::vector<Descriptor> owners;
        owners.emplace_back(first = OpenNull());
        // Growing the vector moves the first owner: a moved-from one must not close it.
        for (int i = 0; i < 16; ++i)
            owners.emplace_back();
        EXPECT_TRUE(IsOpen(first));
        Descriptor moved(std::move(owners.front()));
        EXPECT_EQ(owners.front().Handle, -1);
        EXPECT_EQ(moved.Handle, first);

        Descriptor other(second = OpenNull());
        other = std::move(moved); // the one it held goes
        EXPECT_FALSE(IsOpen(second));
        EXPECT_TRUE(IsOpen(first));
        Descriptor &same = other;
        other = std::move(same); // onto itself: nothing changes
        EXPECT_EQ(other.Handle, first);
        EXPECT_TRUE(IsOpen(first));
    }
    EXPECT_FALSE(IsOpen(first));
}

TEST(Descriptor, ReleaseHandsItOnOpen) {
    int handle = -1;
    {
        Descriptor owner(handle = OpenNull());
        EXPECT_EQ(owner.Release(), handle);
        EXPECT_EQ(owner.Handle, -1);
    }
    EXPECT_TRUE(IsOpen(handle));
    Descriptor(handle).Reset();
    EXPECT_FALSE(IsOpen(handle));
}

TEST(Descriptor, TheCloseAtTheEndKeepsErrnoAndCloseSaysHowItWent) {
    int handle = -1;
    {
        const Descriptor owner(handle = OpenNull());
        errno = ENOSPC; // the failure the caller is about to report
    }
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(IsOpen(handle));
    {
        // Even a close that fails itself (here EBADF) leaves the caller's errno.
        const Descriptor stale(OpenNull());
        ASSERT_EQ(close(stale.Handle), 0);
        errno = EIO;
    }
    EXPECT_EQ(errno, EIO);

    Descriptor owner(OpenNull());
    const int number = owner.Handle;
    EXPECT_EQ(owner.Close(), 0);
    EXPECT_FALSE(IsOpen(number));
    EXPECT_EQ(owner.Handle, -1);
    EXPECT_EQ(owner.Close(), 0) << "nothing held, nothing to close";

    // A descriptor someone else closed already: the close's own failure comes back.
    Descriptor stale(OpenNull());
    ASSERT_EQ(close(stale.Handle), 0);
    errno = 0;
    EXPECT_EQ(stale.Close(), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
