#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# korvena-figures as the headless form of every test: the floppy test on a directory as A: (its
# two files written there), the CD-ROM test on a directory with a 2 MB file as D: (the file only
# read), --kind seq and ran measuring only their rows, the JSON output being the history's line,
# --no-history adding none, and --history's table chosen by device, drive and test, a broken
# line of the file skipped with a warning; --plot writing a PNG. Standard error, no terminal,
# shows no progress. Every run keeps its history in this test's own directory.
# Arguments: the korvena binary and its build directory.
set -euo pipefail

build=$(realpath "$2")
HEADLESS_NAME=figures
source "$(dirname "$0")/e2e/headless_lib.sh"
unset KORVENA_HISTORY KORVENA_STOPWATCH KORVENA_CLOCK
for letter in {A..Z}; do unset "KORVENA_DRIVE_$letter"; done
export XDG_STATE_HOME=$tmp/state
history=$XDG_STATE_HOME/korvena/runs.jsonl
mkdir "$tmp/bin"
cp "$build/korvena-figures" "$tmp/bin/"
figures=$tmp/bin/korvena-figures

run() {
    code=0
    timeout 60 "$figures" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null || code=$?
}
lines() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }

# One run's figure lines: each label with a figure or the words of its mark, in the door's order.
# Arguments: what the run is, then "label=measured" or "label=not tested" for each row.
check_rows() {
    local what=$1 row=0 label state line
    shift
    check "$what: figure lines" $# "$(wc -l <"$tmp/out")"
    for expected in "$@"; do
        row=$((row + 1))
        label=${expected%%=*} state=${expected#*=}
        line=$(sed -n "${row}p" "$tmp/out")
        case $state in
        measured) [[ $line =~ ^"$label"\ +\|\ +[0-9]+\ bytes/sec\ \|\ +[0-9.]+\ s$ ]] ;;
        *) [[ $line =~ ^"$label"\ +\|\ +"$state"$ ]] ;;
        esac || fail "$what: row $row is not '$label' $state: '$line'"
    done
}

# --- The floppy test on A: ---
mkdir "$tmp/floppy"
run --test floppy "$tmp/floppy"
check "--test floppy: exit code" 0 "$code"
check "--test floppy: standard error" "" "$(cat "$tmp/err")"
check_rows "--test floppy" "1K Seq.Read=measured" "NO test=not tested" "1K Seq.Write=measured" \
    "Rand. Read=measured"
check "--test floppy: its files" "tesst.tmp testfile.tmp" "$(ls "$tmp/floppy" | xargs)"
check "--test floppy: the test file's size" 131073 "$(stat -c %s "$tmp/floppy/testfile.tmp")"
[ ! -e "$tmp/bin/drive_c" ] || fail "--test floppy made a drive_c beside the program"
check "--test floppy: runs in the history" 1 "$(lines "$history")"

# --- The CD-ROM test on D: the first file of 2 MB, only read ---
mkdir "$tmp/cd"
head -c 1000 /dev/zero >"$tmp/cd/small.txt"
head -c 2097152 /dev/urandom >"$tmp/cd/track.bin"
sum=$(md5sum <"$tmp/cd/track.bin")
run --test=cd "$tmp/cd"
check "--test cd: exit code" 0 "$code"
check_rows "--test cd" "Seq.Read=measured" "No test=not tested" "No test=not tested" \
    "Rand. Read=measured"
check "--test cd: the file read" "$sum" "$(md5sum <"$tmp/cd/track.bin")"
check "--test cd: nothing written" "small.txt track.bin" "$(ls "$tmp/cd" | xargs)"
# The size the history gives is the file's that was read.
check "--test cd: its file's size in the history" 2097152 \
    "$(tail -n 1 "$history" | python3 -c 'import json,sys; print(json.load(sys.stdin)["file_bytes"])')"
# Without such a file nothing is measured, and the program says so.
run --test cd "$tmp/floppy"
check "--test cd without a 2 MB file: exit code" 2 "$code"
grep -q "holds no file of 2 MB or more" "$tmp/err" || fail "--test cd without a 2 MB file: no reason"

# --- --kind: the door's items ---
mkdir "$tmp/disk"
run --kind seq "$tmp/disk" 2
check "--kind seq: exit code" 0 "$code"
check_rows "--kind seq" "64K Seq.R=measured" "32K SeqR=measured" "64K Write=measured" \
    "Rand. Read=not tested"
run --kind=ran "$tmp/disk" 2
check "--kind ran: exit code" 0 "$code"
check_rows "--kind ran" "64K Seq.R=not tested" "32K SeqR=not tested" "64K Write=not tested" \
    "Rand. Read=measured"
run --test floppy --kind seq "$tmp/floppy"
check_rows "--test floppy --kind seq" "1K Seq.Read=measured" "NO test=not tested" \
    "1K Seq.Write=measured" "Rand. Read=not tested"

# --- JSON: the history's own line, once ---
before=$(lines "$history")
run --output-format=json --kind seq "$tmp/disk" 3
check "--output-format=json: exit code" 0 "$code"
check "--output-format=json: lines" 1 "$(wc -l <"$tmp/out")"
check "--output-format=json: runs added to the history" $((before + 1)) "$(lines "$history")"
check "--output-format=json: the history's line" "$(tail -n 1 "$history")" "$(cat "$tmp/out")"
python3 - "$tmp/out" "$tmp/disk" <<'EOF' || fail "--output-format=json: $(cat "$tmp/out")"
import json, sys
run = json.load(open(sys.argv[1]))
assert run["program"] == "korvena-figures" and run["test"] == "HDD" and run["kind"] == "seq", run
assert run["letter"] == "c" and run["drive"] == sys.argv[2] and run["file_bytes"] == 3 * 65535, run
marks = [figure["mark"] for figure in run["figures"]]
assert marks == ["measured", "measured", "measured", "not tested"], marks
assert all(figure["bytes_per_second"] > 0 for figure in run["figures"][:3]), run
assert run["figures"][3]["bytes_per_second"] is None and run["error"] is None, run
EOF

# --- --no-history: the run is not kept ---
before=$(lines "$history")
run --no-history --kind seq "$tmp/disk" 1
check "--no-history: exit code" 0 "$code"
check "--no-history: runs in the history" "$before" "$(lines "$history")"
run --no-hist --output-format=json --test floppy "$tmp/floppy"
check "--no-history: the JSON line still" 1 "$(wc -l <"$tmp/out")"
check "--no-history --output-format=json: runs in the history" "$before" "$(lines "$history")"

# --- --history: the table of the runs, chosen ---
# A second "device" for the filters: a run whose line names another device, as a run on another
# disk would.
tail -n 1 "$history" | sed 's|"device":"[^"]*"|"device":"/dev/other"|; s|"device":null|"device":"/dev/other"|' \
    >>"$history"
echo '{"time": broken' >>"$history"
total=$(($(lines "$history") - 1))
run --history
check "--history: exit code" 0 "$code"
check "--history: heading and runs" $((total + 1)) "$(wc -l <"$tmp/out")"
read -r -a heading < <(head -n 1 "$tmp/out")
check "--history: heading" "time host test kind drive device file system file bytes" \
    "${heading[*]:0:10}"
check "--history: warnings" 1 "$(wc -l <"$tmp/err")"
grep -q "runs.jsonl:$((total + 1)): skipped" "$tmp/err" || fail "--history: the broken line is not named"
# Each filter, and two at once: the rows are the runs that match, in the file's order.
count_of() { python3 - "$history" "$@" <<'EOF'
import json, sys
count = 0
for line in open(sys.argv[1]):
    try:
        run = json.loads(line)
    except ValueError:
        continue
    wanted = dict(arg.split("=", 1) for arg in sys.argv[2:])
    count += all(str(run.get(key)) == value for key, value in wanted.items())
print(count)
EOF
}
check_filter() {
    local expected=$1
    shift
    run --history "$@"
    check "--history $*: exit code" 0 "$code"
    check "--history $*: runs" "$expected" "$(($(wc -l <"$tmp/out") - 1))"
}
check_filter "$(count_of test=FDD)" --test floppy
check_filter "$(count_of test=CD)" --test cd
check_filter "$(count_of drive="$tmp/disk")" --drive "$tmp/disk/"
check_filter 1 --device /dev/other
check_filter "$(count_of test=HDD kind=seq)" --test hdd --kind seq
check_filter "$(count_of test=FDD drive="$tmp/floppy" kind=full)" --te floppy --dri "$tmp/floppy" \
    --kind full
run --history --test floppy
grep -vq '  FDD  ' <(tail -n +2 "$tmp/out") && fail "--history --test floppy shows another test"
# JSON: the chosen runs' lines as they stand in the file; CSV: a heading and a record per run.
run --history --test floppy --output-format=json
check "--history --output-format=json: the file's lines" "$(grep '"test":"FDD"' "$history")" \
    "$(cat "$tmp/out")"
run --history --test floppy --output-format=csv --bytes
check "--history --output-format=csv: records" "$(($(count_of test=FDD) + 1))" "$(wc -l <"$tmp/out")"
check "--history --output-format=csv --bytes: heading" \
    "time,host,test,kind,drive,device,file system,file bytes,1K Seq.Read B/s" \
    "$(head -n 1 "$tmp/out" | cut -d, -f1-9)"
# No run chosen: no table, and a line that says so.
run --history --device /dev/none
check "--history of no run: exit code" 0 "$code"
check "--history of no run: standard output" "" "$(cat "$tmp/out")"
grep -q "no run in" "$tmp/err" || fail "--history of no run: nothing said"

# --- --plot: the chosen runs as a picture ---
run --plot "$tmp/runs.png" --test hdd
check "--plot: exit code" 0 "$code"
check "--plot: a PNG" "89504e470d0a1a0a" "$(head -c 8 "$tmp/runs.png" | od -An -tx1 | tr -d ' \n')"
run --plot "$tmp/none.png" --device /dev/none
check "--plot of no run: exit code" 1 "$code"
[ ! -e "$tmp/none.png" ] || fail "--plot of no run wrote a picture"

# --- The history off: --history says there is none ---
KORVENA_HISTORY=off run --history
check "--history with KORVENA_HISTORY=off: exit code" 1 "$code"
check "--history with KORVENA_HISTORY=off: lines on stderr" 1 "$(wc -l <"$tmp/err")"

echo "headless_figures: all checks passed"
