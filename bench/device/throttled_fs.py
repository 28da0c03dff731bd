# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A FUSE drive of known speed: a directory mirrored, its reads and writes paced at a set rate.

    throttled_fs.py [--rate BYTES_PER_SECOND] [--burst BYTES] BACKING MOUNTPOINT

Every operation goes through to BACKING. The bytes of every read and write together draw on one
token bucket that fills at --rate bytes a second (0: no pacing, to measure what the FUSE loop
itself can do) and holds at most --burst bytes; a request takes its bytes at once, the bucket
going below empty, and returns when the bucket is back to empty, so requests in flight share the
rate in the order they came. The burst only absorbs the time a request spends outside the
bucket (the kernel's round trip, Python's own cost): it is what an idle drive gives at once.

Opens with O_DIRECT are refused with EINVAL, so that a program asking for direct I/O at open goes
buffered; a program that asks for it later with fcntl(F_SETFL) gets it from the kernel, which
sends its requests here unchanged. Runs in the foreground until unmounted. Needs Debian's
python3-fusepy (import fusepy) and root, or a user allowed to mount FUSE.
"""

import argparse
import errno
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools"))
from passthrough_fs import Passthrough  # noqa: E402


class Bucket:
    def __init__(self, rate, burst):
        self.rate = rate
        self.burst = burst
        self.tokens = float(burst)
        self.last = time.monotonic()
        self.guard = threading.Lock()

    def take(self, count):
        if self.rate <= 0:
            return
        with self.guard:
            now = time.monotonic()
            self.tokens = min(self.burst, self.tokens + (now - self.last) * self.rate)
            self.last = now
            self.tokens -= count
            deadline = now - self.tokens / self.rate if self.tokens < 0 else now
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            time.sleep(left)


class Throttled(Passthrough):
    def __init__(self, backing, bucket):
        super().__init__(backing)
        self.bucket = bucket

    def open(self, path, flags):
        if flags & os.O_DIRECT:
            raise FuseOSError(errno.EINVAL)
        return super().open(path, flags)

    def read(self, path, size, offset, fh):
        data = super().read(path, size, offset, fh)
        self.bucket.take(len(data))
        return data

    def write(self, path, data, offset, fh):
        self.bucket.take(len(data))
        return super().write(path, data, offset, fh)

def main():
    parser = argparse.ArgumentParser(description="A FUSE drive paced at a set rate.")
    parser.add_argument("--rate", type=int, default=40_000_000,
                        help="bytes a second, reads and writes together (0: no pacing)")
    parser.add_argument("--burst", type=int, default=65536,
                        help="the most bytes an idle drive gives at once")
    parser.add_argument("backing")
    parser.add_argument("mountpoint")
    options = parser.parse_args()
    if options.rate < 0 or options.burst < 0:
        parser.error("--rate and --burst cannot be negative")
    # The largest requests this kernel and libfuse 2 agree on (128 KiB), so that Python's cost
    # per request stays small beside the rate.
    FUSE(Throttled(os.path.realpath(options.backing), Bucket(options.rate, options.burst)),
         options.mountpoint, foreground=True, nothreads=False, fsname="throttled",
         big_writes=True, max_write=131072, max_read=131072, max_readahead=131072)


if __name__ == "__main__":
    main()
