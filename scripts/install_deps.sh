#!/bin/sh
# Installs the Debian packages the build, the program and the tests need
# (clang and its sanitizer and libFuzzer runtimes for scripts/fuzz.sh), only
# when one is missing, so repeated runs cost nothing.
set -eu

PACKAGES="cmake ninja-build g++ binutils pkg-config qt6-base-dev libgtest-dev libgmock-dev \
libbenchmark-dev libfmt-dev fonts-dejavu-core xvfb xauth poppler-utils clang libclang-rt-dev \
libgif-dev libxcb1-dev qt6-image-formats-plugins ccache qt6-translations-l10n tango-icon-theme procps \
zlib1g-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
