#!/bin/sh
# A journey that is killed takes what it started along: the journey's
# process killed outright (as a test timeout kills it), the script that runs
# it on its display killed outright, and that script ended politely. Each
# time the journey, the program and the display it started and the
# journey's own display must be gone within a minute.
# Usage: journey_kill_test.sh on_display.sh korvex_journeys
set -u
on_display=$1
journeys=$2
failed=0

# Gone, or a zombie that only waits for its parent to read its end.
gone() {
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
    case $state in Z*) return 0 ;; esac
    [ -z "$state" ]
}

alive() { ! gone "$1"; }

# Waits up to $2 seconds (of the clock: a loaded machine makes each look
# slow) for every pid in $1 to be gone.
all_gone_within() {
    deadline=$(($(date +%s) + $2))
    while :; do
        left=
        for pid in $1; do alive "$pid" && left="$left $pid"; done
        [ -z "$left" ] && return 0
        [ "$(date +%s)" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# case: what is killed (journey or script) and with which signal
for case in "journey KILL" "script KILL" "script TERM"; do
    set -- $case
    target=$1
    signal=$2
    dir=$(mktemp -d "${TMPDIR:-/tmp}/korvex-kill-check.XXXXXX")
    KORVEX_KILL_CHECK_PIDS="$dir/pids" "$on_display" "$journeys" \
        --gtest_filter=Journey.StartsAProgramAndWaitsToBeKilled >"$dir/log" 2>&1 &
    script=$!
    deadline=$(($(date +%s) + 120))
    while [ ! -s "$dir/pids" ] && [ "$(date +%s)" -lt "$deadline" ] && alive "$script"; do
        sleep 0.1
    done
    if [ ! -s "$dir/pids" ]; then
        echo "$case: the journey did not start its program:"
        cat "$dir/log"
        kill -9 "$script" 2>/dev/null
        failed=1
        continue
    fi
    read -r journey program own_display <"$dir/pids"
    display=$(pgrep -P "$script" -x Xvfb)
    if [ -z "$display" ]; then
        echo "$case: no display found beside the journey"
        failed=1
    fi
    if gone "$program"; then
        echo "$case: the program had ended before the journey was killed:"
        cat "$dir/log"
        failed=1
    fi
    if [ "$target" = journey ]; then victim=$journey; else victim=$script; fi
    kill -s "$signal" "$victim"
    if all_gone_within "$journey $program $own_display $display $script" 60; then
        echo "$case: the journey, its program and its display are gone"
    else
        echo "$case: still running after a minute:"
        for pid in $journey $program $own_display $display $script; do
            alive "$pid" && ps -o pid=,args= -p "$pid"
        done
        failed=1
        kill -9 $journey $program $own_display $display $script 2>/dev/null
    fi
    wait "$script" 2>/dev/null
    rm -rf "$dir"
done
exit $failed
