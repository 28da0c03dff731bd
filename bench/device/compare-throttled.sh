#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# compare-throttled.sh RATE [ROUNDS]: the device tests on a drive of known speed. Mounts
# throttled_fs.py (a FUSE drive over a directory on /dev/shm, reads and writes together paced at
# RATE bytes a second), runs korvena-figures' device tests on it ROUNDS times (1 by default) and
# prints each sequential figure against the rate, with dd's read of a file on the same drive
# beside it. Each round runs twice: as the program chooses (FUSE takes O_DIRECT set with
# fcntl, so the run is direct), and buffered, with fcntl(F_SETFL, O_DIRECT) refused by a small
# preloaded shim as a file system without direct I/O refuses it. Needs root (to mount FUSE),
# /dev/fuse, Debian's python3-fusepy and a C compiler; exits 77 without them.
#
# KORVENA_THROTTLED_SIZE (64M), _PASSES (3) and _DURATION (2 seconds) are the device tests'
# settings; KORVENA_THROTTLED_BURST (65536) the drive's burst; KORVENA_THROTTLED_MODES ("direct
# buffered") the runs of a round; KORVENA_FIGURES the program (build/korvena-figures).
set -euo pipefail

usage() {
    echo "usage: $0 RATE [ROUNDS]   (RATE in bytes a second, e.g. 20000000)" >&2
    exit 2
}
[[ $# -ge 1 && $# -le 2 ]] || usage
rate=$1 rounds=${2:-1}
[[ $rate =~ ^[1-9][0-9]*$ && $rounds =~ ^[1-9][0-9]*$ ]] || usage
size=${KORVENA_THROTTLED_SIZE:-64M}
passes=${KORVENA_THROTTLED_PASSES:-3}
duration=${KORVENA_THROTTLED_DURATION:-2}
burst=${KORVENA_THROTTLED_BURST:-65536}
modes=${KORVENA_THROTTLED_MODES:-direct buffered}

skip() {
    echo "$0: skipped: $*" >&2
    exit 77
}
[[ $(id -u) == 0 ]] || skip "mounting the FUSE drive needs root"
[[ -c /dev/fuse ]] || skip "no /dev/fuse"
/usr/bin/python3 -c 'import fusepy' 2>/dev/null || skip "no python3-fusepy"
command -v cc >/dev/null || skip "no C compiler for the buffered run's shim"

here=$(cd "$(dirname "$0")" && pwd)
figures=${KORVENA_FIGURES:-$here/../../build/korvena-figures}
[[ -x $figures ]] || { echo "$0: $figures not found; build it with make" >&2; exit 1; }

# The backing directory is on tmpfs: its own speed and its fsync cost nothing beside the rate.
backing=$(mktemp -d /dev/shm/korvena-throttled.XXXXXX)
drive=$(mktemp -d /tmp/korvena-throttled-drive.XXXXXX)
work=$(mktemp -d)
fs_pid=
cleanup() {
    umount "$drive" 2>/dev/null || umount -l "$drive" 2>/dev/null || true
    if [[ -n $fs_pid ]]; then
        kill "$fs_pid" 2>/dev/null || true
        wait "$fs_pid" 2>/dev/null || true
    fi
    rmdir "$drive" 2>/dev/null || true
    rm -rf "$backing" "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

cat >"$work/nodirect.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

/* fcntl(F_SETFL) with O_DIRECT refused, as on a file system without direct I/O. */
static int refused(int cmd, long arg) { return cmd == F_SETFL && (arg & O_DIRECT); }

#define SHIM(name)                                                                     \
    int name(int fd, int cmd, ...) {                                                   \
        static int (*real)(int, int, ...);                                             \
        va_list list;                                                                  \
        va_start(list, cmd);                                                           \
        long arg = va_arg(list, long);                                                 \
        va_end(list);                                                                  \
        if (refused(cmd, arg)) {                                                       \
            errno = EINVAL;                                                            \
            return -1;                                                                 \
        }                                                                              \
        if (!real)                                                                     \
            real = (int (*)(int, int, ...))dlsym(RTLD_NEXT, #name);                    \
        return real(fd, cmd, arg);                                                     \
    }
SHIM(fcntl)
SHIM(fcntl64)
C
cc -O2 -shared -fPIC -o "$work/nodirect.so" "$work/nodirect.c" -ldl

/usr/bin/python3 "$here/throttled_fs.py" --rate "$rate" --burst "$burst" "$backing" "$drive" \
    >"$work/fs.log" 2>&1 &
fs_pid=$!
for _ in $(seq 500); do
    mountpoint -q "$drive" && break
    kill -0 "$fs_pid" 2>/dev/null || break
    sleep 0.01
done
mountpoint -q "$drive" || { echo "$0: the throttled drive was not mounted:" >&2; cat "$work/fs.log" >&2; exit 1; }

# dd's reference: a file put in the backing directory (unpaced), read through the drive, buffered
# (the drive refuses an open with O_DIRECT; FUSE drops a file's cached pages when it is opened).
dd if=/dev/urandom of="$backing/dd.tmp" bs=1M count=64 status=none
dd_read() {
    local line
    line=$(dd if="$drive/dd.tmp" of=/dev/null bs=1M 2>&1 | tail -n 1)
    python3 -c "import sys; w = sys.argv[1].split(); print(int(w[0]) / float(w[w.index('s,') - 1]))" "$line"
}

export XDG_STATE_HOME=$work/state
echo "rate $rate B/s, burst $burst B, $size file, $passes passes of $duration s, $rounds round(s)" >&2
for round in $(seq "$rounds"); do
    echo "round $round: dd" >&2
    dd_read >>"$work/dd"
    for mode in $modes; do
        echo "round $round: korvena-figures, $mode" >&2
        preload=
        [[ $mode == buffered ]] && preload=$work/nodirect.so
        LD_PRELOAD=$preload "$figures" --test device --size "$size" --passes "$passes" \
            --duration "$duration" --output-format=json --no-history "$drive" \
            >"$work/$mode-$round.json"
    done
done
rm -f "$backing/dd.tmp"

python3 - "$work" "$rate" "$rounds" "$modes" <<'PY'
import json, statistics, sys
work, rate, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
print(f"rate {rate} B/s; a figure is the median over {rounds} round(s) of the best pass")
print(f"{'figure':<28} {'direct':>6} {'engine':>8} {'B/s':>12} {'ratio':>7}   passes B/s")
values = [float(v) for v in open(f"{work}/dd").read().split()]
value = statistics.median(values)
print(f"{'dd bs=1M, 64 MiB read':<28} {'no':>6} {'-':>8} {value:12.0f} {value / rate:7.4f}")
for mode in sys.argv[4].split():
    runs = [json.load(open(f"{work}/{mode}-{r}.json")) for r in range(1, rounds + 1)]
    for figure in runs[0]["figures"]:
        if not figure["label"].startswith("SEQ1M"):
            continue
        same = [next(f for f in run["figures"] if f["label"] == figure["label"]) for run in runs]
        if any(f["mark"] != "measured" for f in same):
            print(f"{figure['label']:<28} {', '.join(f['mark'] for f in same)}")
            continue
        value = statistics.median(f["bytes_per_second"] for f in same)
        passes = " ".join(f"{p:.0f}" for f in same for p in f["passes"])
        print(f"{figure['label']:<28} {'yes' if figure['direct'] else 'no':>6} "
              f"{figure['engine']:>8} {value:12.0f} {value / rate:7.4f}   {passes}")
PY
