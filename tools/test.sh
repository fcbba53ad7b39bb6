#!/usr/bin/env bash
# Builds the program and runs every test: unit tests offscreen, end-to-end tests under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
printf -v command_line '%q ' "$0" "$@"
VORTISK_COMMAND_LINE=${command_line% } "$here/tools/setup.sh" "$build"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
