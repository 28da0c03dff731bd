#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# compare-fio.sh DIR [ROUNDS]: each of the device tests' eight jobs run three ways in DIR: with
# Korvena's engine (tests/bench/bench_device, its second pass), with fio's same job (io_uring, direct=1,
# the same block size, queue depth, duration and file size) and with the least loop that keeps one
# io_uring full (tests/bench/bench_device_loop); the three in turn, in an order that changes from
# job to job and round to round; then the medians over the rounds, the medians of each round's
# ratios and the CPU time each spends per request.
#
# KORVENA_COMPARE_SIZE (1G), KORVENA_COMPARE_DURATION (5 seconds) and KORVENA_COMPARE_JOBS (a
# comma-separated list of labels, all by default) change what is run; KORVENA_BENCH_DIR is where
# the two benchmark programs are (build/bench).
set -euo pipefail

usage() {
    echo "usage: $0 DIR [ROUNDS]" >&2
    exit 2
}
[[ $# -ge 1 && $# -le 2 ]] || usage
dir=$(cd "$1" && pwd) || usage
rounds=${2:-5}
[[ $rounds =~ ^[0-9]+$ ]] && ((rounds >= 1)) || usage
size=${KORVENA_COMPARE_SIZE:-1G}
duration=${KORVENA_COMPARE_DURATION:-5}

here=$(cd "$(dirname "$0")" && pwd)
programs=${KORVENA_BENCH_DIR:-$here/../../build/bench}
for program in bench_device bench_device_loop; do
    if [[ ! -x $programs/$program ]]; then
        echo "$0: $programs/$program not found; build it with:" >&2
        echo "    cmake --build build --target bench_device bench_device_loop" >&2
        echo "    (or set KORVENA_BENCH_DIR to where they are)" >&2
        exit 1
    fi
done
command -v fio >/dev/null || { echo "$0: fio is needed (apt-get install fio)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "$0: python3 is needed to read the reports" >&2; exit 1; }
if [[ $(stat -f -c %T "$dir") == tmpfs ]]; then
    echo "$0: warning: $dir is on tmpfs, which measures memory, not a disk" >&2
fi

bytes=$(python3 -c "
import sys; s = sys.argv[1]; k = {'K': 10, 'M': 20, 'G': 30}
print(int(s[:-1]) << k[s[-1].upper()] if s[-1].upper() in k else int(s))" "$size")
work=$(mktemp -d)
file=$dir/fio-device.tmp
trap 'rm -rf "$work"; rm -f "$file"' EXIT

# fio's and the loop's file, written once with incompressible bytes; Korvena's engine writes its
# own each run, as a run does.
echo "Writing $file ($size) for fio and the loop..." >&2
dd if=/dev/urandom of="$file" bs=1M count=$((bytes >> 20)) conv=fdatasync status=none

# label, fio's rw, the loop's operation and pattern, block bytes, depth
jobs=(
    "SEQ1M Q8T1 Read|read|read seq|1048576|8"
    "SEQ1M Q8T1 Write|write|write seq|1048576|8"
    "SEQ1M Q1T1 Read|read|read seq|1048576|1"
    "SEQ1M Q1T1 Write|write|write seq|1048576|1"
    "RND4K Q32T1 Read|randread|read rand|4096|32"
    "RND4K Q32T1 Write|randwrite|write rand|4096|32"
    "RND4K Q1T1 Read|randread|read rand|4096|1"
    "RND4K Q1T1 Write|randwrite|write rand|4096|1"
)

# Each prints "bytes_per_second cpu_ns_per_io".
# Korvena's figure is the second of two passes: the first follows the writing of its file, which
# fio's and the loop's file (written once, before the rounds) have long behind them. The device
# has not settled by then: a write pass that follows it at once is slower by up to a tenth.
run_korvena() { # label
    "$programs/bench_device" --size "$size" --passes 2 --duration "$duration" --job "$1" --json \
        "$dir" >"$work/k.json"
    python3 - "$work/k.json" "$1" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))
figure = next(f for f in run["figures"] if f["label"] == sys.argv[2])
if figure["mark"] != "measured" or not run["direct"] or run["engine"] != "io_uring":
    sys.exit(f"not measured with io_uring and direct I/O: {figure['mark']}")
print(figure["passes"][-1], figure["cpu_ns_per_io"])
PY
}

run_fio() { # rw bs depth
    local sync=()
    [[ $1 == *write ]] && sync=(--end_fsync=1)
    fio --name=job --filename="$file" --size="$bytes" --ioengine=io_uring --direct=1 --rw="$1" \
        --bs="$2" --iodepth="$3" --runtime="$duration" --time_based --norandommap \
        --randrepeat=0 "${sync[@]}" --output-format=json >"$work/f.json"
    python3 - "$work/f.json" <<'PY'
import json, sys
job = json.load(open(sys.argv[1]))["jobs"][0]
side = job["read"] if job["read"]["io_bytes"] else job["write"]
cpu_ns = (job["usr_cpu"] + job["sys_cpu"]) / 100 * job["job_runtime"] * 1e6
print(side["bw_bytes"], cpu_ns / side["total_ios"])
PY
}

run_loop() { # operation pattern bs depth
    read -r moved ns ios cpu < <("$programs/bench_device_loop" "$file" "$1" "$2" "$3" "$4" "$duration")
    python3 -c "import sys; b, n, i, c = map(int, sys.argv[1:]); print(b * 1e9 / n, c / i)" \
        "$moved" "$ns" "$ios" "$cpu"
}

selected=${KORVENA_COMPARE_JOBS:-}
for ((round = 1; round <= rounds; round++)); do
    for index in "${!jobs[@]}"; do
        IFS='|' read -r label rw loop_job bs depth <<<"${jobs[$index]}"
        if [[ -n $selected && ",$selected," != *",$label,"* ]]; then
            continue
        fi
        read -r loop_op loop_pattern <<<"$loop_job"
        echo "round $round: $label" >&2
        for ((turn = 0; turn < 3; turn++)); do
            case $(((round + index + turn) % 3)) in
            0) echo "korvena|$label|$(run_korvena "$label")" >>"$work/results" ;;
            1) echo "fio|$label|$(run_fio "$rw" "$bs" "$depth")" >>"$work/results" ;;
            2) echo "loop|$label|$(run_loop "$loop_op" "$loop_pattern" "$bs" "$depth")" >>"$work/results" ;;
            esac
        done
    done
done

python3 - "$work/results" "$rounds" "$size" "$duration" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    tool, label, figures = line.rstrip("\n").split("|")
    rate, cpu = map(float, figures.split())
    rows.setdefault(label, {}).setdefault(tool, []).append((rate, cpu))
print(f"medians of {sys.argv[2]} rounds, {sys.argv[3]} file, {sys.argv[4]} s each; a ratio is the "
      "median of each round's own")
print(f"{'':<18}{'MB/s':>30}{'ratios':>20}{'CPU ns per request':>30}")
print(f"{'job':<18}{'Korvena':>10}{'fio':>10}{'loop':>10}{'K/fio':>7}{'K/loop':>7}"
      f"{'fio/loop':>9}{'Korvena':>10}{'fio':>10}{'loop':>10}")
for label, tools in rows.items():
    rate = {t: [r for r, _ in v] for t, v in tools.items()}
    cpu = {t: statistics.median(c for _, c in v) for t, v in tools.items()}
    k, f, l = rate["korvena"], rate["fio"], rate["loop"]
    # The three of a round ran side by side: their ratio is freer of the drive's drift.
    ratio = lambda a, b: statistics.median(x / y for x, y in zip(a, b))
    median = statistics.median
    print(f"{label:<18}{median(k) / 1e6:>10.1f}{median(f) / 1e6:>10.1f}{median(l) / 1e6:>10.1f}"
          f"{ratio(k, f):>7.3f}{ratio(k, l):>7.3f}{ratio(f, l):>9.3f}"
          f"{cpu['korvena']:>10.0f}{cpu['fio']:>10.0f}{cpu['loop']:>10.0f}")
PY
