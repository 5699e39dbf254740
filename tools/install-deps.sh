#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -eu

PACKAGES="
build-essential
g++-12
cmake
ninja-build
pkg-config
zip
unzip
7zip
libgtest-dev
libgmock-dev
libbenchmark-dev
libsdl2-dev
libsndfile1-dev
libfluidsynth-dev
libopenmpt-dev
libgme-dev
timidity
libvorbis-dev
libgtk-3-dev
zlib1g-dev
libpng-dev
libjpeg62-turbo-dev
pngcheck
libbz2-dev
lzma-dev
libarchive-dev
rapidjson-dev
lemon
gdb
x11-utils
x11-apps
libgl1-mesa-dri
xvfb
xauth
xdotool
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
