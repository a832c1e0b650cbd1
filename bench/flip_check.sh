#!/bin/sh
# Shows that each benchmark that makes something (a file, a picture, a
# document, windows over a file it wrote) checks it: run small, each must
# pass as it is and fail with one bit of what it made flipped, in its header
# or in a value (KORVEX_BENCH_FLIP, see bench_check.h), and those that check
# a signal file's time index with one flipped there, before its check.
# Usage: flip_check.sh <folder of the benchmark programs>
set -u
bench=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/korvex-flip-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# run <flip> <output file> <program and arguments>
run() {
    flip=$1
    out=$2
    shift 2
    if [ "$flip" = none ]; then
        KORVEX_BENCH_DATA="$work/shared" "$@" >"$out" 2>&1
    else
        KORVEX_BENCH_DATA="$work/shared" KORVEX_BENCH_FLIP=$flip "$@" >"$out" 2>&1
    fi
}

# Whether a flipped run of $program, its output in $2 and its exit code $3,
# failed for the bit it flipped.
judge() {
    flip=$1
    if [ "$3" -eq 0 ]; then
        echo "$program passes with a bit of its output's $flip flipped:"
        cat "$2"
        failed=1
    elif ! grep -q "flipped a bit" "$2"; then
        echo "$program failed, but flipped no bit of its output's $flip:"
        cat "$2"
        failed=1
    else
        echo "$program: a bit of its output's $flip flipped fails it"
    fi
}

# These check their files' time index too: a bit flipped in its middle
# must fail them as well.
index_checked=" signal_file_bench "

# These flip only what they made themselves (a picture in memory, files in
# a folder of their own), never the shared recording: their two flipped
# runs go side by side.
side_by_side=" signal_window_draw_bench hscroll_bench print_export_bench signal_window_open_bench "

# name: the benchmark and its arguments for a small run
for line in \
    "signal_file_bench $work 8000 100 1" \
    "text_import_bench 3000 3000 1" \
    "text_export_bench 3000 3 1" \
    "road_bench 0.3" \
    "stored_data_bench $work 20000" \
    "signal_window_file_bench 10000" \
    "signal_window_draw_bench 10 zoom records=100000" \
    "hscroll_bench 3 100000" \
    "print_export_bench 100000 4 no-baseline" \
    "signal_window_open_bench 1"; do
    set -- $line
    program=$1
    shift
    if ! run none "$work/out" "$bench/$program" "$@"; then
        echo "$program fails unflipped:"
        cat "$work/out"
        failed=1
        continue
    fi
    case "$side_by_side" in
    *" $program "*)
        run header "$work/out.header" "$bench/$program" "$@" &
        header=$!
        run value "$work/out.value" "$bench/$program" "$@" &
        value=$!
        wait $header
        judge header "$work/out.header" $?
        wait $value
        judge value "$work/out.value" $?
        ;;
    *)
        flips="header value"
        case "$index_checked" in *" $program "*) flips="$flips index" ;; esac
        for flip in $flips; do
            run "$flip" "$work/out.$flip" "$bench/$program" "$@"
            judge "$flip" "$work/out.$flip" $?
        done
        ;;
    esac
done
exit $failed
