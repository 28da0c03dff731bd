#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# compare-fio.sh DIR [BLOCKS]: Korvena's hard-disk figures beside fio doing the same access
# pattern on the same file, with the page cache dropped the same way, and beside a plain C loop of
# the same system calls (what fio's own overhead is measured against); the ratios of their medians
# over KORVENA_COMPARE_RUNS runs (3 by default).
set -euo pipefail

usage() {
    echo "usage: $0 DIR [BLOCKS]" >&2
    exit 2
}
[[ $# -ge 1 && $# -le 2 ]] || usage
dir=$(cd "$1" && pwd) || usage
blocks=${2:-100}
[[ $blocks =~ ^[0-9]+$ ]] && ((blocks >= 1 && blocks <= 65535)) || usage

here=$(cd "$(dirname "$0")" && pwd)
figures=${KORVENA_FIGURES:-$here/../build/korvena-figures}
if [[ ! -x $figures ]]; then
    echo "$0: $figures not found; build it with: cmake --build build --target korvena-figures" >&2
    echo "    (or set KORVENA_FIGURES to the program)" >&2
    exit 1
fi

if [[ $(stat -f -c %T "$dir") == tmpfs ]]; then
    echo "$0: warning: $dir is on tmpfs, which measures memory, not a disk" >&2
fi

if ! command -v fio >/dev/null; then
    echo "Installing fio from Debian..." >&2
    if [[ $(id -u) -eq 0 ]]; then
        apt-get install -y fio >&2 || { apt-get update >&2 && apt-get install -y fio >&2; }
    else
        sudo apt-get install -y fio >&2 || { sudo apt-get update >&2 && sudo apt-get install -y fio >&2; }
    fi
fi
command -v python3 >/dev/null || { echo "$0: python3 is needed to read fio's report" >&2; exit 1; }
command -v cc >/dev/null || { echo "$0: a C compiler (cc) is needed for the plain loop" >&2; exit 1; }

file=$dir/testfile.tmp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${KORVENA_COMPARE_RUNS:-3}

# The plain loop: the system calls of Korvena's phases and nothing else, timed the same way.
cat >"$work/loop.c" <<'EOF'
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char block[65535];

static long long now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* Opened as Korvena's file layer opens a file to read: its cached pages dropped. */
static int open_dropped(const char *path) {
    int fd = open(path, O_RDWR);
    if (fd < 0) { perror(path); exit(1); }
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return fd;
}

/* loop write FILE BLOCKS | loop read FILE BLOCKSIZE | loop random FILE MARGIN: "bytes ns" */
int main(int argc, char **argv) {
    if (argc != 4) return 2;
    const char *mode = argv[1], *path = argv[2];
    long long n = atoll(argv[3]), bytes = 0, start, end;
    if (!strcmp(mode, "write")) {
        /* From the create to the close, the fsync included: Korvena's write phase. */
        start = now();
        int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) { perror(path); return 1; }
        for (long long i = 0; i < n; i++) {
            if (write(fd, block, sizeof block) != (ssize_t)sizeof block) { perror("write"); return 1; }
            bytes += sizeof block;
        }
        fsync(fd);
        close(fd);
        end = now();
    } else if (!strcmp(mode, "read")) {
        /* 100 reads from byte 1 on; only the reads are timed. */
        int fd = open_dropped(path);
        lseek(fd, 1, SEEK_SET);
        start = now();
        for (int i = 0; i < 100; i++) {
            ssize_t got = read(fd, block, (size_t)n);
            if (got > 0) bytes += got;
        }
        end = now();
        close(fd);
    } else if (!strcmp(mode, "random")) {
        /* 1024 passes of a seek to a random 4-byte record and a read of 16 bytes, told random,
           timed to the close. */
        int fd = open_dropped(path);
        posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
        long long range = lseek(fd, 0, SEEK_END) / 4 - n;
        srandom((unsigned)now());
        start = now();
        for (int i = 0; i < 1024; i++) {
            lseek(fd, (off_t)(range > 0 ? random() % range : 0) * 4, SEEK_SET);
            if (read(fd, block, 16) == 16) bytes += 16;
        }
        close(fd);
        end = now();
    } else {
        return 2;
    }
    printf("%lld %lld\n", bytes, end - start);
    return 0;
}
EOF
cc -O2 -o "$work/loop" "$work/loop.c"

# fio with what Korvena's file layer does: plain read()/write() after lseek, the file's cached
# pages dropped when it is opened, an fsync before a written file is closed. The sequential jobs
# give no access hint, as Korvena gives none; the random job keeps fio's default for random jobs
# (POSIX_FADV_RANDOM), as Korvena's random phase tells the kernel the same.
common=(--ioengine=sync --direct=0 --invalidate=1 --fallocate=none
        --output-format=json --filename="$file")
sequential=(--fadvise_hint=0)

run_fio() { # name, then fio options; prints "bytes nanoseconds"
    local name=$1
    shift
    # Korvena drops the whole file's pages when it opens it; fio's invalidate only the range the
    # job reads, which would leave the rest cached for the kernel's read-ahead.
    [[ -e $file ]] && dd if="$file" iflag=nocache count=0 status=none
    fio --name="$name" "${common[@]}" "$@" >"$work/$name.json"
    python3 - "$work/$name.json" <<'EOF'
import json, sys
job = json.load(open(sys.argv[1]))["jobs"][0]
side = job["read"] if job["read"]["io_bytes"] else job["write"]
if job["read"]["io_bytes"]:
    # A read phase lasts a few milliseconds, fio's runtime counts whole ones: the reads' own
    # latencies add up to the phase in nanoseconds.
    ns = side["lat_ns"]["mean"] * side["total_ios"]
else:
    ns = side["runtime"] * 1000000  # the write and its closing fsync
print(side["io_bytes"], round(ns))
EOF
}

none="0 0"
records=$((blocks * 4096))
range=$((records - 1000))
size=$((blocks * 65535))

for ((run = 1; run <= runs; run++)); do
    # Korvena first, from no file as fio's write below: emptying an old file would be timed too.
    # It leaves the file as its random test wrote it (BLOCKS x 16 384 bytes). A run with a phase
    # the process was stopped in (status 99) is kept; its disturbed figures are left out.
    rm -f "$file"
    sync
    status=0
    # A comparison's runs are no runs of the user's: none goes into the history.
    "$figures" --no-history "$dir" "$blocks" >"$work/korvena.$run.txt" || status=$?
    if ((status == 99)); then
        echo "$0: run $run: a Korvena phase was disturbed by a stop; that figure is left out" >&2
    elif ((status != 0)); then
        echo "$0: korvena-figures ended with status $status" >&2
        exit 1
    fi

    # 1024 reads of 16 bytes at 4-byte records 0 to range - 1, repeats allowed, as Korvena draws.
    random=$none
    loop_random=$none
    if ((range > 0)); then
        random=$(run_fio random --rw=randread --bs=16 --blockalign=4 --offset=0 \
            --size=$((4 * range + 12)) --number_ios=1024 --norandommap --randrepeat=0)
        loop_random=$("$work/loop" random "$file" 1000)
    fi

    # The sequential file: BLOCKS blocks of 65 535 bytes written from byte 0, fsync at the end;
    # then 100 blocks from byte 1 on, as far as the file goes.
    limit=$((size - 1))
    rm -f "$file"
    sync
    write=$(run_fio write "${sequential[@]}" --rw=write --bs=65535 --size=$size --end_fsync=1)
    read64=$none
    read32=$none
    if ((limit > 0)); then
        read64=$(run_fio read64 "${sequential[@]}" --rw=read --bs=65535 --offset=1 \
            --size=$((limit < 6553500 ? limit : 6553500)))
        read32=$(run_fio read32 "${sequential[@]}" --rw=read --bs=32768 --offset=1 \
            --size=$((limit < 3276800 ? limit : 3276800)))
    fi
    echo "$read64|$read32|$write|$random" >"$work/fio.$run.txt"

    # The same with the plain loop, from no file again.
    rm -f "$file"
    sync
    loop_write=$("$work/loop" write "$file" "$blocks")
    loop_read64=$("$work/loop" read "$file" 65535)
    loop_read32=$("$work/loop" read "$file" 32768)
    echo "$loop_read64|$loop_read32|$loop_write|$loop_random" >"$work/loop.$run.txt"
done

python3 - "$work" "$runs" <<'EOF'
import statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
labels = ["64K Seq.R", "32K SeqR", "64K Write", "Rand. Read"]
korvena = {label: [] for label in labels}
others = {"fio": {label: [] for label in labels}, "loop": {label: [] for label in labels}}
for run in range(1, runs + 1):
    for line in open(f"{work}/korvena.{run}.txt"):
        parts = [part.strip() for part in line.split("|")]
        label, figure, seconds = parts[:3]
        # A figure not measured, or timed across a stop, is no figure of the device's.
        if len(parts) > 3 or not figure.split()[0].isdigit():
            continue
        korvena[label].append((int(figure.split()[0]), float(seconds.split()[0])))
    for name, table in others.items():
        fields = open(f"{work}/{name}.{run}.txt").read().strip().split("|")
        for label, field in zip(labels, fields):
            io_bytes, ns = (int(v) for v in field.split())
            table[label].append((io_bytes * 1e9 / ns if ns else 0, ns / 1e9))

def medians(pairs):
    if not pairs:
        return float("nan"), float("nan")
    return statistics.median(f for f, _ in pairs), statistics.median(s for _, s in pairs)

print(f"medians of {runs} runs each")
print(f"{'figure':<11}{'Korvena B/s':>14}{'time s':>10}{'fio B/s':>14}{'time s':>10}"
      f"{'loop B/s':>14}{'time s':>10}  K/fio  K/loop  fio/loop")
worst = {"fio": None, "loop": None}
timed = 0
for label in labels:
    figure, seconds = medians(korvena[label])
    fio_figure, fio_seconds = medians(others["fio"][label])
    loop_figure, loop_seconds = medians(others["loop"][label])
    ratios = [a / b if b else float("nan")
              for a, b in ((figure, fio_figure), (figure, loop_figure), (fio_figure, loop_figure))]
    row = (f"{label:<11}{figure:>14.0f}{seconds:>10.4f}{fio_figure:>14.0f}{fio_seconds:>10.4f}"
           f"{loop_figure:>14.0f}{loop_seconds:>10.4f}  {ratios[0]:5.3f}  {ratios[1]:6.3f}"
           f"  {ratios[2]:8.3f}")
    # Under a millisecond a phase is mostly the system calls' own cost, on every side.
    if seconds >= 0.001 and fio_figure and loop_figure:
        timed += 1
        for name, ratio in zip(("fio", "loop"), ratios):
            if worst[name] is None or abs(ratio - 1) > abs(worst[name] - 1):
                worst[name] = ratio
        print(row)
    else:
        print(f"{row} (too short to time)")
def said(ratio):
    return "n/a" if ratio is None else f"{ratio:.3f}"
print(f"worst ratio against fio {said(worst['fio'])}, against the plain loop "
      f"{said(worst['loop'])}, over {timed} timed figures")
EOF
