#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the libFuzzer targets with clang into build-fuzz and runs each for FUZZ_SECONDS (60) on a
# copy of its committed seed corpus; prints each target's runs and executions per second and
# fails if any target crashes. Crash inputs are kept in build-fuzz/fuzz/findings/<target>/.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="${FUZZ_BUILD_DIR:-$source_dir/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-4}"

# clang and its run-time libraries (libFuzzer, ASan, UBSan) from Debian, when missing. Clang 16:
# the code uses std::source_location, which libstdc++ serves only to clang 15 and later.
clang_version=16
missing=()
for p in "clang-$clang_version" "libclang-rt-$clang_version-dev"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq "${missing[@]}" </dev/null
fi

# Every library is instrumented for coverage and checked by the sanitizers; only the fuzz
# executables link libFuzzer's main (fuzz/CMakeLists.txt).
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC="clang-$clang_version" CXX="clang++-$clang_version" cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVENA_FUZZ=ON -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null

targets=()
for source in "$here"/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build_dir" --target "${targets[@]}" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
summary=()
for target in "${targets[@]}"; do
    name="${target#fuzz_}"
    work="$build_dir/fuzz/work/$name"
    findings="$build_dir/fuzz/findings/$name"
    rm -rf "$work" "$findings"
    mkdir -p "$work/corpus" "$findings"
    cp "$here/corpus/$name/"* "$work/corpus/"
    options=()
    [ -f "$here/corpus/$name.options" ] && read -r -a options <"$here/corpus/$name.options"
    echo "== $target for $seconds s"
    status=0
    (cd "$work" && "$build_dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/" "${options[@]}" corpus) >"$work/log" 2>&1 || status=$?
    # A crashed target cannot remove its scratch drives itself.
    rm -rf /dev/shm/korvena-fuzz-"$name"-* "${TMPDIR:-/tmp}"/korvena-fuzz-"$name"-*
    runs="$(grep -o '^stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || true)"
    speed="$(grep -o '^stat::average_exec_per_sec: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || true)"
    if [ "$status" -ne 0 ]; then
        failed=1
        tail -n 40 "$work/log"
        summary+=("$target: CRASHED after ${runs:-?} runs (inputs in $findings)")
    else
        summary+=("$target: ${runs:-?} runs, ${speed:-?} exec/s, no crash")
    fi
done

echo
printf '%s\n' "${summary[@]}"
exit $failed
