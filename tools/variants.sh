#!/usr/bin/env bash
# The build variants beside the default one, each in a folder of its own with its unit
# tests (the end-to-end tests prove the default build): the build without the X room
# (-DVORTISK_X11=OFF) in build-without-x11/, and the one without the Wayland room
# (-DVORTISK_WAYLAND=OFF) in build-without-wayland/, which builds the benchmarks too, so that
# they keep building. VORTISK_WERROR=ON as for tools/setup.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
printf -v command_line '%q ' "$0" "$@"
variant() {
    local build=$here/$1
    VORTISK_COMMAND_LINE=${command_line% } "$here/tools/setup.sh" "$build" "${@:2}"
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 --label-exclude e2e
}
variant build-without-x11 -DVORTISK_X11=OFF
variant build-without-wayland -DVORTISK_WAYLAND=OFF -DVORTISK_BUILD_BENCH=ON
