#!/usr/bin/env bash
# On a machine without a room's packages a configure stops and names the Debian packages
# to install; the build without the rooms configures there all the same.
# Usage: room_packages_test.sh SOURCE-FOLDER CMAKE
set -euo pipefail
source=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Such a machine: pkg-config finds no module at all.
mkdir "$work/no-modules"
export PKG_CONFIG_LIBDIR=$work/no-modules PKG_CONFIG_PATH=

status=0
said=$("$cmake" -S "$source" -B "$work/with-x11" -G Ninja 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "the configure went on without the X packages"
for package in libxcb1-dev libxcb-xfixes0-dev libxcb-randr0-dev; do
    grep -qw -- "$package" <<<"$said" || fail "the stop does not name $package: $said"
done
grep -qF -- "-DVORTISK_X11=OFF" <<<"$said" || fail "the stop does not name the build without X: $said"

status=0
said=$("$cmake" -S "$source" -B "$work/without-x11" -G Ninja -DVORTISK_X11=OFF 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "the configure went on without the Wayland packages"
for package in libwayland-dev wayland-protocols; do
    grep -qw -- "$package" <<<"$said" || fail "the stop does not name $package: $said"
done
grep -qF -- "-DVORTISK_WAYLAND=OFF" <<<"$said" || fail "the stop does not name the build without Wayland: $said"

"$cmake" -S "$source" -B "$work/without-rooms" -G Ninja -DVORTISK_X11=OFF -DVORTISK_WAYLAND=OFF >/dev/null 2>&1 \
    || fail "the build without the rooms does not configure without their packages"
echo "the rooms' packages are named where missing"
