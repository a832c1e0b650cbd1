#!/bin/sh
# Shows that each benchmark that writes a file checks it: run small, each
# must pass as it is and fail with one bit of its file's header or of a
# value flipped (KORVEX_BENCH_FLIP, see bench_check.h) before its check.
# Usage: flip_check.sh <folder of the benchmark programs>
set -u
bench=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/korvex-flip-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

run() {
    flip=$1
    shift
    if [ "$flip" = none ]; then
        KORVEX_BENCH_DATA="$work/shared" "$@" >"$work/out" 2>&1
    else
        KORVEX_BENCH_DATA="$work/shared" KORVEX_BENCH_FLIP=$flip "$@" >"$work/out" 2>&1
    fi
}

# name: the benchmark and its arguments for a small run
for line in \
    "signal_file_bench $work 8000 100 1" \
    "text_import_bench 3000 3000 1" \
    "text_export_bench 3000 3 1" \
    "road_bench 0.3" \
    "stored_data_bench $work 20000" \
    "signal_window_file_bench 10000"; do
    set -- $line
    program=$1
    shift
    if ! run none "$bench/$program" "$@"; then
        echo "$program fails unflipped:"
        cat "$work/out"
        failed=1
        continue
    fi
    for flip in header value; do
        if run "$flip" "$bench/$program" "$@"; then
            echo "$program passes with a bit of its file's $flip flipped:"
            cat "$work/out"
            failed=1
        elif ! grep -q "flipped a bit" "$work/out"; then
            echo "$program failed, but flipped no bit of its $flip:"
            cat "$work/out"
            failed=1
        else
            echo "$program: a bit of its file's $flip flipped fails it"
        fi
    done
done
exit $failed
