#!/usr/bin/env bash
# Builds the Debian package into build/ and checks it with lintian: tools/package.sh
# Install it afterwards with: sudo apt install ./build/vortisk_*.deb
# With --check-install (as root, on a machine of one's own, such as CI's) the package is also
# installed with apt, its programs are run once, and it is removed again.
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
    lintian --fail-on error,warning "${debs[@]}"
    echo "lintian found no errors and no warnings."
else
    echo "lintian is not installed: the package was built but not checked."
fi

if [ "${1:-}" = --check-install ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${debs[@]}"
    # An unknown switch opens no window, so this needs no display: it proves the libraries load.
    /usr/bin/vortisk /x
    /usr/libexec/xscreensaver/vortisk-hack --version
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q vortisk
    echo "The package installs, runs and is removed again."
fi
