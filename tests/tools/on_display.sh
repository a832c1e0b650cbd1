#!/bin/sh
# Runs a command on a virtual X display of its own and ends the display with
# it. Xvfb picks a free display number itself and writes it to a pipe once it
# accepts clients (-displayfd), so tests started side by side never race for
# a number, and nothing polls or sleeps. The server keeps running between
# clients (-noreset), so a program started again finds it.
#
# Nothing the command started outlives it: the command runs in a process
# group of its own, which goes as a whole once the command ended (killed
# included) or this script is ended. Killed outright itself, this script
# runs no trap, so the display and the command are told by the kernel
# (parent-death signal) instead.
# Usage: on_display.sh command [arguments]
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/korvex-display.XXXXXX")
server=
command=
finish() {
    if [ -n "$command" ]; then kill -9 "-$command" 2>/dev/null || true; fi
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
mkfifo "$dir/ready"
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/ready" \
    >"$dir/xvfb.log" 2>&1 &
server=$!
read -r display <"$dir/ready" || true
if [ -z "${display:-}" ]; then
    echo "on_display.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
# setsid makes the process group without a fork of its own (a background
# child leads no group yet), so $! is the command and its group alike.
DISPLAY=":$display" QT_QPA_PLATFORM=xcb KORVEX_XVFB=1 setsid setpriv --pdeathsig KILL "$@" &
command=$!
status=0
wait "$command" || status=$?
exit $status
