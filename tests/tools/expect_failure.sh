#!/bin/sh
# Runs a test that is known to fail until an issue is mended: passes while
# the test fails (a crash included) and fails once it passes, so the mark is
# taken away with the mend. What a sanitizer reports from such a run is kept
# apart from the reports that fail a sanitizer run.
# Usage: expect_failure.sh "issue title" command [arguments]
set -u
issue=$1
shift
if [ -n "${ASAN_OPTIONS:-}" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/korvex-expected.XXXXXX")
    ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$dir/asan"
    export ASAN_OPTIONS
fi
status=0
# Ends with this script, also when that is killed outright.
setpriv --pdeathsig KILL "$@" || status=$?
if [ "$status" -eq 0 ]; then
    echo "expect_failure.sh: passes now; take away its mark of \"$issue\"" >&2
    exit 1
fi
echo "expect_failure.sh: fails (status $status) as expected until \"$issue\" is mended"
exit 0
