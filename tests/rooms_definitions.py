#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Every symbol a room's compiled code uses and some room defines is defined in that room or in a
room it may include (directly or through them): so each header sits in the room whose code
defines it, and no room calls up or sideways. The one exception is the window port: the machine
declares backend::* (platform/machine/backend.h) and whichever back end the program links
defines them.

Arguments: ROOM=CODE=BELOW, CODE a static library or ':'-joined object files, BELOW the rooms
ROOM may include, ','-joined."""
import subprocess
import sys

PORT = ("platform/machine", "backend::")


def symbols(files, undefined):
    flags = ["-u"] if undefined else ["--defined-only"]
    out = subprocess.run(["nm", "-P", *flags, *files], check=True, capture_output=True,
                         text=True).stdout
    found = set()
    for line in out.splitlines():
        fields = line.split()  # mangled names hold no spaces: "name type [value size]"
        if len(fields) < 2 or line.endswith(":"):
            continue
        if undefined or fields[1] not in "UwvV":
            found.add(fields[0])
    return found


def demangled(name):
    return subprocess.run(["c++filt", name], check=True, capture_output=True,
                          text=True).stdout.strip()


def main():
    rooms = {}
    for argument in sys.argv[1:]:
        room, code, below = argument.split("=")
        rooms[room] = (code.split(":"), [r for r in below.split(",") if r])
    defined = {room: symbols(files, False) for room, (files, _) in rooms.items()}
    used = {room: symbols(files, True) for room, (files, _) in rooms.items()}

    def reachable(room):
        seen, stack = {room}, list(rooms[room][1])
        while stack:
            other = stack.pop()
            if other in seen or other not in rooms:
                continue
            seen.add(other)
            stack.extend(rooms[other][1])
        return seen

    owners = {}
    for room, names in defined.items():
        for name in names:
            owners.setdefault(name, set()).add(room)
    problems = []
    for room in rooms:
        allowed = reachable(room)
        for name in sorted(used[room] - defined[room]):
            owner = owners.get(name, set())
            if not owner or owner & allowed:
                continue  # the standard library, a package, or a room below
            shown = demangled(name)
            if room == PORT[0] and shown.startswith(PORT[1]):
                continue
            problems.append(f"{room} uses {shown}, defined in {', '.join(sorted(owner))}")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(rooms)} rooms: each uses only its own definitions and those of rooms below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
