#!/usr/bin/env bash
# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (stopping at the first report) in build-sanitize/: unit tests, the fuzz targets'
# replays of their seeds and reproducers, and the end-to-end tests of the sanitized
# binary. Leaks are reported, except those of the system libraries in
# tests/sanitizers/lsan.supp. The tests carry these options themselves
# (tests/CMakeLists.txt): ctest --test-dir build-sanitize alone runs the same.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-sanitize
printf -v command_line '%q ' "$0" "$@"
VORTISK_COMMAND_LINE=${command_line% } "$here/tools/setup.sh" "$build" -DVORTISK_SANITIZE=ON
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900
