#!/usr/bin/env bash
# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (stopping at the first report) in build-sanitize/: unit tests, the fuzz targets'
# replays of their seeds and reproducers, and the end-to-end tests of the sanitized
# binary. Leaks are reported, except those of the system libraries in
# tests/sanitizers/lsan.supp.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-sanitize
"$here/tools/setup.sh" "$build" -DVORTISK_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900
