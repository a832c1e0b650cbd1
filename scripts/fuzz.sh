#!/bin/sh
# Builds every libFuzzer target with clang (address and undefined-behaviour
# checks, see KORVEX_FUZZ in CMakeLists.txt) into build-fuzz/ and runs each
# for the given time from its seed corpus, tests/fuzz/corpus/<target>/.
# The seeds are kept as they are; what a run adds goes to
# build-fuzz/corpus/<target>/. A crash, a leak or an input that hangs fails
# the script and leaves the input in build-fuzz/crashes/.
# Usage: scripts/fuzz.sh [seconds per target]   (default 20)
# JOBS sets how many targets build and run at once (default: all cores).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
jobs=${JOBS:-$(nproc)}
out=$root/build-fuzz

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DKORVEX_TESTS=ON -DKORVEX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_targets

targets=$(cd "$out/fuzz" && ls fuzz_* | sort)
mkdir -p "$out/crashes" "$out/logs"
rm -f "$out"/logs/*.log "$out"/logs/*.status

# run_target <name>: one target for the given time; status in logs/<name>.status
run_target() {
    name=$1
    seeds=$root/tests/fuzz/corpus/${name#fuzz_}
    work=$out/corpus/${name#fuzz_}
    mkdir -p "$work"
    [ -d "$seeds" ] || { echo "no seed corpus $seeds" >"$out/logs/$name.log"; echo 1 >"$out/logs/$name.status"; return; }
    status=0
    # intercept_tls_get_addr=0: see scripts/sanitize.sh (the runtime's old
    # TLS header guess can send the leak check to a wild range)
    ASAN_OPTIONS="intercept_tls_get_addr=0:detect_leaks=1:halt_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "$out/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/crashes/$name-" "$work" "$seeds" >"$out/logs/$name.log" 2>&1 || status=$?
    echo "$status" >"$out/logs/$name.status"
}

# At most $jobs targets at once.
running=0
for t in $targets; do
    run_target "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=""
printf '%-26s %12s %8s\n' target executions status
for t in $targets; do
    log=$out/logs/$t.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    status=$(cat "$out/logs/$t.status")
    printf '%-26s %12s %8s\n' "$t" "${runs:-?}" "$([ "$status" = 0 ] && echo ok || echo FAILED)"
    [ "$status" = 0 ] || failed="$failed $t"
done
if [ -n "$failed" ]; then
    for t in $failed; do
        echo "==== $t"
        grep -v -e '^#[0-9]' -e '^INFO:' "$out/logs/$t.log" | tail -n 60
    done
    echo "fuzz.sh: FAILED:$failed (inputs in build-fuzz/crashes/)"
    exit 1
fi
echo "fuzz.sh: every target ran ${seconds} s without a finding"
