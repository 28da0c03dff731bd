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
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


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


class Throttled(Operations):
    def __init__(self, backing, bucket):
        self.backing = backing
        self.bucket = bucket

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def __call__(self, op, *args):
        try:
            return super().__call__(op, *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO)

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path)) if fh is None else os.fstat(fh)
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime",
                "st_ctime", "st_ino", "st_dev", "st_blocks", "st_blksize")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def readlink(self, path):
        return os.readlink(self._path(path))

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
                "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def unlink(self, path):
        os.unlink(self._path(path))

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def open(self, path, flags):
        if flags & os.O_DIRECT:
            raise FuseOSError(errno.EINVAL)
        return os.open(self._path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_RDWR | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        data = os.pread(fh, size, offset)
        self.bucket.take(len(data))
        return data

    def write(self, path, data, offset, fh):
        self.bucket.take(len(data))
        return os.pwrite(fh, data, offset)

    def fallocate(self, path, mode, offset, length, fh):
        os.posix_fallocate(fh, offset, length)

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(self._path(path), length)
        else:
            os.ftruncate(fh, length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        (os.fdatasync if datasync else os.fsync)(fh)

    def release(self, path, fh):
        os.close(fh)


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
