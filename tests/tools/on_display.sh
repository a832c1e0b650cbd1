#!/bin/sh
# Runs a command on a virtual X display of its own and ends the display with
# it. Xvfb picks a free display number itself and writes it to a pipe once it
# accepts clients (-displayfd), so tests started side by side never race for
# a number, and nothing polls or sleeps. The server keeps running between
# clients (-noreset), so a program started again finds it.
# Usage: on_display.sh command [arguments]
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/korvex-display.XXXXXX")
mkfifo "$dir/ready"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/ready" \
    >"$dir/xvfb.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
read -r display <"$dir/ready" || true
if [ -z "${display:-}" ]; then
    echo "on_display.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
status=0
DISPLAY=":$display" QT_QPA_PLATFORM=xcb KORVEX_XVFB=1 "$@" || status=$?
exit $status
