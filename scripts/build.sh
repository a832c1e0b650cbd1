#!/bin/sh
# Configures and builds every deliverable and test into build/.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_TESTS=ON >/dev/null
cmake --build build
