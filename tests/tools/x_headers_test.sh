#!/usr/bin/env bash
# The build's check that X headers stay in platform/x11/: a tree with one file each,
# refused where the file lies outside the X room, let through inside it.
# Usage: x_headers_test.sh SOURCE-FOLDER CMAKE
set -euo pipefail
source=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# check FILE LINE refused|allowed
check() {
    local tree=$work/tree$((++trees)) status=0 said
    mkdir -p "$tree/$(dirname "$1")"
    printf '%s\nint x;\n' "$2" >"$tree/$1"
    said=$("$cmake" -DSOURCE="$tree" "-DFOLDERS=saver;platform;tests" -P "$source/tools/x_headers.cmake" 2>&1) \
        || status=$?
    case $3 in
    refused)
        [ "$status" -ne 0 ] || fail "$1 with '$2' passed the check"
        grep -qF "$1" <<<"$said" || fail "the refusal does not name $1: $said" ;;
    allowed)
        [ "$status" -eq 0 ] || fail "$1 with '$2' was refused: $said" ;;
    esac
}
trees=0
check saver/Form1.cpp '#include <xcb/xcb.h>' refused
check saver/Form1.h '  #  include "X11/Xlib.h"' refused
check platform/Window.cpp '#include <xcb/xfixes.h>' refused
check platform/qt/WindowWidget.h '#include <X11/Xlib-xcb.h>' refused
check tests/saver/tst_input.cpp '#include <xcb/xcb.h>' refused
check platform/x11/ScreenOwnership.cpp '#include <xcb/xcb.h>' allowed
check saver/Form1.cpp '// the X server (see xcb/xcb.h) holds the pointer' allowed
check saver/Form1.cpp '#include "platform/x11/ScreenOwnership.h"' allowed
echo "X headers are refused outside platform/x11/"
