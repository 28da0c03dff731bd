#!/usr/bin/env bash
# compare-fio.sh DIR [BLOCKS]: Korvena's hard-disk figures beside fio doing the same access
# pattern on the same file, with the page cache dropped the same way, and the ratios of their
# medians over KORVENA_COMPARE_RUNS runs (3 by default).
set -euo pipefail

usage() {
    echo "usage: $0 DIR [BLOCKS]" >&2
    exit 2
}
[[ $# -ge 1 && $# -le 2 ]] || usage
dir=$(cd "$1" && pwd) || usage
blocks=${2:-100}
[[ $blocks =~ ^[0-9]+$ ]] && ((blocks <= 65535)) || usage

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

file=$dir/testfile.tmp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${KORVENA_COMPARE_RUNS:-3}

# fio with what Korvena's file layer does: plain read()/write() after lseek, no access hint,
# the file's cached pages dropped when it is opened, an fsync before a written file is closed.
common=(--ioengine=sync --direct=0 --invalidate=1 --fadvise_hint=0 --fallocate=none
        --output-format=json --filename="$file")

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
    # It leaves the file as its random test wrote it (BLOCKS x 16 384 bytes).
    rm -f "$file"
    sync
    "$figures" "$dir" "$blocks" >"$work/korvena.$run.txt"

    # 1024 reads of 16 bytes at 4-byte records 0 to range - 1, repeats allowed, as Korvena draws.
    random=$none
    if ((range > 0)); then
        random=$(run_fio random --rw=randread --bs=16 --blockalign=4 --offset=0 \
            --size=$((4 * range + 12)) --number_ios=1024 --norandommap --randrepeat=0)
    fi

    # The sequential file: BLOCKS blocks of 65 535 bytes written from byte 0, fsync at the end.
    rm -f "$file"
    sync
    write=$none
    if ((blocks > 0)); then
        write=$(run_fio write --rw=write --bs=65535 --size=$size --end_fsync=1)
    fi
    # 100 blocks from byte 1 on, as far as the file goes.
    read64=$none
    read32=$none
    if ((size > 1)); then
        limit=$((size - 1))
        read64=$(run_fio read64 --rw=read --bs=65535 --offset=1 \
            --size=$((limit < 6553500 ? limit : 6553500)))
        read32=$(run_fio read32 --rw=read --bs=32768 --offset=1 \
            --size=$((limit < 3276800 ? limit : 3276800)))
    fi
    echo "$read64|$read32|$write|$random" >"$work/fio.$run.txt"
done

python3 - "$work" "$runs" <<'EOF'
import statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
labels = ["64K Seq.R", "32K SeqR", "64K Write", "Rand. Read"]
korvena = {label: [] for label in labels}
fio = {label: [] for label in labels}
for run in range(1, runs + 1):
    for line in open(f"{work}/korvena.{run}.txt"):
        label, figure, seconds = (part.strip() for part in line.split("|"))
        korvena[label].append((int(figure.split()[0]), float(seconds.split()[0])))
    for label, field in zip(labels, open(f"{work}/fio.{run}.txt").read().strip().split("|")):
        io_bytes, ns = (int(v) for v in field.split())
        fio[label].append((io_bytes * 1e9 / ns if ns else 0, ns / 1e9))
print(f"medians of {runs} runs each")
print(f"{'figure':<11}{'Korvena B/s':>14}{'time s':>10}{'fio B/s':>14}{'time s':>10}  ratio")
worst, timed = None, 0
for label in labels:
    figure = statistics.median(f for f, _ in korvena[label])
    seconds = statistics.median(s for _, s in korvena[label])
    fio_figure = statistics.median(f for f, _ in fio[label])
    fio_seconds = statistics.median(s for _, s in fio[label])
    ratio = figure / fio_figure if fio_figure else float("nan")
    row = f"{label:<11}{figure:>14.0f}{seconds:>10.4f}{fio_figure:>14.0f}{fio_seconds:>10.4f}"
    # Under a millisecond a phase is mostly the system calls' own cost, on either side.
    if seconds >= 0.001 and fio_figure:
        timed += 1
        if worst is None or abs(ratio - 1) > abs(worst - 1):
            worst = ratio
        print(f"{row}  {ratio:.3f}")
    else:
        print(f"{row}  {ratio:.3f} (too short to time)")
print(f"worst ratio {'n/a' if worst is None else f'{worst:.3f}'} over {timed} timed figures")
EOF
