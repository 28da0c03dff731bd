# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A FUSE file system that mirrors a directory and stalls writes, as a hung network drive does.

    stalling_fs.py BACKING MOUNTPOINT CONTROL

Every operation goes through to BACKING, except that the first write to a file named
testfile.tmp does not return: the file CONTROL/stalled is made, and the write goes on only once
CONTROL/release exists. Runs in the foreground until unmounted. Needs Debian's python3-fusepy
(import fusepy) and root, or a user allowed to mount FUSE.
"""

import os
import sys
import threading
import time

from fusepy import FUSE

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools"))
from passthrough_fs import Passthrough  # noqa: E402


class Stalling(Passthrough):
    def __init__(self, backing, control):
        super().__init__(backing)
        self.control = control
        self.stalled = False
        self.guard = threading.Lock()

    def _stall(self, path):
        with self.guard:
            if self.stalled or os.path.basename(path) != "testfile.tmp":
                return
            self.stalled = True
        open(os.path.join(self.control, "stalled"), "w").close()
        while not os.path.exists(os.path.join(self.control, "release")):
            time.sleep(0.01)

    def write(self, path, data, offset, fh):
        self._stall(path)
        return super().write(path, data, offset, fh)

if __name__ == "__main__":
    backing, mountpoint, control = sys.argv[1:4]
    FUSE(Stalling(backing, control), mountpoint, foreground=True, nothreads=False)
