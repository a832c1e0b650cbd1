#!/bin/sh
# Configures build/ and builds the given targets, or every deliverable and
# test without any. $JOBS compile jobs at a time (default: every core).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_TESTS=ON >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j "${JOBS:-$(nproc)}" --target "$@"
else
  cmake --build build -j "${JOBS:-$(nproc)}"
fi
