#!/bin/sh
# Builds the program and its tests with the sanitizers and runs the suite in
# each build (CTest, in parallel):
#   build-asan/  AddressSanitizer + LeakSanitizer + UndefinedBehaviorSanitizer
#                (no recovery: the first finding ends the process), over the
#                whole suite, the display tests included
#   build-tsan/  ThreadSanitizer, over the test programs where the program's
#                own threads meet (CTest label "threads", build target
#                thread_tests; the list is in tests/CMakeLists.txt): the
#                others start no thread of ours, so it has nothing to judge
#                there
# Both build at -O1 with line tables only (-g1): a report still names every
# frame's function, file and line, and the builds are quicker.
# Every process writes its report to build-*/sanitizer-logs/ (g++'s UBSan to
# the test output, which is searched too), so a finding in a child process
# or a forked test fails the run, even where the test itself only looks at
# an exit code. Suppressions: scripts/sanitizers/.
# The sanitizer flags go to the shared-library and module links as well: g++
# then links its sanitizer runtime into every plug-in, which the plug-ins'
# -z defs (every reference resolved at link time) needs.
# The functions run where errexit does not hold (`asan || ...`), so every
# step checks its own status.
# Usage: scripts/sanitize.sh [asan|tsan]... [-- ctest arguments]
#   (default: both builds, each over its part of the suite; e.g.
#   `-- -R PacketQueue` runs a part)
# JOBS sets the build and test parallelism (default: all cores).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}
supp=$root/scripts/sanitizers
failed=""

# configure_and_build <dir> <compile and link flags> [build target]
configure_and_build() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_TESTS=ON \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
        -DCMAKE_CXX_FLAGS="$2" -DCMAKE_C_FLAGS="$2" \
        -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" \
        -DCMAKE_MODULE_LINKER_FLAGS="$2" >/dev/null || return 1
    cmake --build "$1" -j "$jobs" ${3:+--target "$3"} || return 1
}

# run_suite <dir> [ctest selection]: the suite, or the part the selection
# names; fails on a failed test or on any report.
run_suite() {
    logs=$root/$1/sanitizer-logs
    rm -rf "$logs"
    mkdir -p "$logs"
    status=0
    # shellcheck disable=SC2086
    ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 900 ${2:-} $ctest_args || status=$?
    reports=$(find "$logs" -type f -size +0 | sort)
    if [ -n "$reports" ]; then
        for f in $reports; do
            echo "==== $f"
            cat "$f"
        done
        echo "$1: sanitizer reports: $(echo "$reports" | wc -l)"
        status=1
    fi
    # g++'s UndefinedBehaviorSanitizer writes to standard error whatever
    # log_path says; what a child printed there is in the test's output.
    if grep -n -e 'runtime error:' -e 'ERROR: [A-Za-z]*Sanitizer' -e 'WARNING: ThreadSanitizer' \
        "$1/Testing/Temporary/LastTest.log"; then
        echo "$1: sanitizer reports in the test output"
        status=1
    fi
    return $status
}

asan() {
    flags="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
    configure_and_build build-asan "$flags" || return 1
    logs=$root/build-asan/sanitizer-logs
    # libgomp (Qt's libb2 needs it) keeps a block from its start-up that is
    # lost each time a driver plug-in, which links Qt, is unloaded; loaded
    # for the whole process it keeps it. Preloading it puts it before the
    # sanitizer runtime, which the link-order check would refuse.
    # intercept_tls_get_addr=0: g++'s runtime (up to 13) takes a dynamic TLS
    # block whose start lies 16 bytes into a page for one with an old glibc
    # header and reads the words before it as a range; a block landing there
    # by chance sends the leak check's scan to a wild range at exit ("Tracer
    # caught signal 11 ... LeakSanitizer has encountered a fatal error").
    LD_PRELOAD=libgomp.so.1 \
    ASAN_OPTIONS="intercept_tls_get_addr=0:verify_asan_link_order=0:halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:log_path=$logs/asan" \
    LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp" \
        run_suite build-asan
}

tsan() {
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    configure_and_build build-tsan "$flags" thread_tests || return 1
    logs=$root/build-tsan/sanitizer-logs
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:report_signal_unsafe=0:suppressions=$supp/tsan.supp:log_path=$logs/tsan" \
        run_suite build-tsan "-L threads"
}

builds=""
ctest_args=""
while [ $# -gt 0 ]; do
    case $1 in
        asan | tsan) builds="$builds $1" ;;
        --) shift; ctest_args="$*"; break ;;
        *) echo "unknown sanitizer build: $1" >&2; exit 2 ;;
    esac
    shift
done
for s in ${builds:-asan tsan}; do
    $s || failed="$failed $s"
done
if [ -n "$failed" ]; then
    echo "sanitize.sh: FAILED:$failed"
    exit 1
fi
echo "sanitize.sh:${builds:- asan tsan} clean"
