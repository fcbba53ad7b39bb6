#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages) and builds out of tree.
# Usage: tools/setup.sh [build-folder [cmake options...]]
#        tools/setup.sh --packages-only         (installs, builds nothing)
#        tools/setup.sh --build-packages-only   (installs what the build needs, builds nothing)
# VORTISK_WERROR=ON makes every warning an error; VORTISK_BUILD_BENCH=ON builds bench/ too.
# VORTISK_COMMAND_LINE: the command the user typed, set by the tools that run this one,
# so that the advice to run it again names that command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

# What the build needs is the Build-Depends of debian/control, its one home: apt-get build-dep
# installs them. These are what the tests, the tools and the benchmarks (pixman) need besides.
packages=(xvfb xauth xdotool x11-utils imagemagick fonts-liberation python3 python3-xlib
          openbox fontconfig x11-apps x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
          desktop-file-utils appstream man-db lintian file xscreensaver
          xfwm4 xfconf marco mate-settings-daemon-common fluxbox icewm wmctrl dbus-daemon
          weston xwayland clang-format sway grim wtype swayidle qt6-wayland
          i3lock xsecurelock python3-dbus python3-gi gir1.2-glib-2.0 at-spi2-core python3-pyatspi
          libpixman-1-dev)
# What one release has and another has not: Debian 13 has no xautolock any more.
os_release=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}") || true)
[ "$os_release" != 12 ] || packages+=(xautolock)
# Without what they recommend: KWin and GNOME Shell for their end-to-end tests (the whole Plasma
# or GNOME desktop), PipeWire and a client of it for the monitor a GNOME test adds through the
# shell's screen cast, and autopkgtest and diffoscope for the package's checks (every format
# diffoscope can unpack).
lean_packages=(kwin-wayland plasma-wayland-protocols gnome-shell gjs libglib2.0-bin autopkgtest diffoscope-minimal
              pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools)
missing_of() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || echo "$package"
    done
}
build_missing=0
if ! (cd "$here" && dpkg-checkbuilddeps >/dev/null 2>&1); then
    build_missing=1
fi
missing=()
missing_lean=()
if [ "${1:-}" != --build-packages-only ]; then
    mapfile -t missing < <(missing_of "${packages[@]}")
    mapfile -t missing_lean < <(missing_of "${lean_packages[@]}")
fi
if ((build_missing + ${#missing[@]} + ${#missing_lean[@]})); then
    what=("${missing[@]}" "${missing_lean[@]}")
    if ((build_missing)); then
        what=("the build dependencies of debian/control${what[0]:+ and}" "${what[@]}")
    fi
    if [ "$(id -u)" -eq 0 ]; then
        as_root=()
    elif command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        echo "Missing Debian packages: ${what[*]}" >&2
        echo "You are not root and sudo is not installed: as root, run" >&2
        ((build_missing == 0)) || echo "    apt-get build-dep $here" >&2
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
    echo "Installing: ${what[*]}"
    "${as_root[@]}" apt-get update -q
    if ((build_missing)); then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q "$here"
    fi
    # sudo drops the caller's environment, so the variable goes on apt-get's own command line.
    if ((${#missing[@]})); then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
    fi
    if ((${#missing_lean[@]})); then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            "${missing_lean[@]}"
    fi
fi

case "${1:-}" in --packages-only | --build-packages-only) exit 0 ;; esac
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVORTISK_WERROR="${VORTISK_WERROR:-OFF}" -DVORTISK_BUILD_BENCH="${VORTISK_BUILD_BENCH:-OFF}" "${@:2}" >/dev/null
cmake --build "$build" --parallel
