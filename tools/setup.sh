#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages) and builds out of tree.
# Usage: tools/setup.sh [build-folder [cmake options...]]
#        tools/setup.sh --packages-only   (installs, builds nothing)
# VORTISK_WERROR=ON makes every warning an error; VORTISK_BUILD_BENCH=ON builds bench/ too.
# VORTISK_COMMAND_LINE: the command the user typed, set by the tools that run this one,
# so that the advice to run it again names that command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools pkg-config
          libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-randr0-dev qt6-base-private-dev
          xvfb xauth xdotool x11-utils imagemagick fonts-liberation python3 python3-xlib
          openbox fontconfig x11-apps x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
          desktop-file-utils appstream man-db lintian file xscreensaver
          xfwm4 xfconf marco mate-settings-daemon-common fluxbox icewm wmctrl dbus-daemon
          weston xwayland clang-format libwayland-dev wayland-protocols sway grim wtype swayidle)
# What one release has and another has not: Debian 13 has no xautolock any more, and has the
# wlr protocols (with the Rust crates) in a crate of their own.
os_release=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}") || true)
case "$os_release" in
    12) packages+=(xautolock librust-wayland-protocols-dev) ;;
    *) packages+=(librust-wayland-protocols-wlr-dev) ;;
esac
# KWin and GNOME Shell for their end-to-end tests, without what they recommend: that is the
# whole Plasma or GNOME desktop.
lean_packages=(kwin-wayland plasma-wayland-protocols gnome-shell gjs libglib2.0-bin)
missing_of() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || echo "$package"
    done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_lean < <(missing_of "${lean_packages[@]}")
if ((${#missing[@]} + ${#missing_lean[@]})); then
    if [ "$(id -u)" -eq 0 ]; then
        as_root=()
    elif command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        echo "Missing Debian packages: ${missing[*]} ${missing_lean[*]}" >&2
        echo "You are not root and sudo is not installed: as root, run" >&2
        ((${#missing[@]} == 0)) || echo "    apt-get install ${missing[*]}" >&2
        ((${#missing_lean[@]} == 0)) || echo "    apt-get install --no-install-recommends ${missing_lean[*]}" >&2
        again=${VORTISK_COMMAND_LINE:-}
        if [ -z "$again" ]; then
            printf -v again '%q ' "$0" "$@"
            again=${again% }
        fi
        echo "then run $again again." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]} ${missing_lean[*]}"
    "${as_root[@]}" apt-get update -q
    # sudo drops the caller's environment, so the variable goes on apt-get's own command line.
    if ((${#missing[@]})); then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
    fi
    if ((${#missing_lean[@]})); then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            "${missing_lean[@]}"
    fi
fi

[ "${1:-}" != --packages-only ] || exit 0
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVORTISK_WERROR="${VORTISK_WERROR:-OFF}" -DVORTISK_BUILD_BENCH="${VORTISK_BUILD_BENCH:-OFF}" "${@:2}" >/dev/null
cmake --build "$build" --parallel
