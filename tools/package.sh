#!/usr/bin/env bash
# Builds the Debian package into build/ and checks it with lintian: tools/package.sh
# Install it afterwards with: sudo apt install ./build/vortisk_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
printf -v command_line '%q ' "$0" "$@"
VORTISK_COMMAND_LINE=${command_line% } "$here/tools/setup.sh" "$build"
rm -f "$build"/vortisk_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/vortisk_*.deb)
if command -v lintian >/dev/null 2>&1; then
    echo "lintian ${debs[*]}"
    lintian --fail-on error "${debs[@]}"
    echo "lintian found no errors."
else
    echo "lintian is not installed: the package was built but not checked."
fi
