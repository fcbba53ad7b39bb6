#!/usr/bin/env bash
# On a machine where packages are missing and the user is neither root nor has sudo,
# every tool stops before building, with the advice to install them as root and then
# to run again the very command the user typed.
# Usage: setup_message_test.sh SOURCE-FOLDER
set -euo pipefail
source=$1
# shellcheck source=../support/account.sh
. "$source/tests/support/account.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Such a machine: no sudo on the path, and dpkg knows no package as installed.
mkdir "$work/bin"
for tool in bash dirname grep id; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
chmod 755 "$work" "$work/bin" "$work/bin/dpkg-query"
# Root would pass every check below: the tools run as an account of the tests', from a copy
# that holds the package's control file, where the build's packages are named.
account_copy "$work/tree" "$source/tools" "$source/debian"

check() {
    local status=0 said
    said=$(cd "$work/tree" && as_account env -i PATH="$work/bin" "$@" 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 1 ] || fail "$* ended with status $status: $said"
    grep -qxF "then run $* again." <<<"$said" || fail "$* does not say to run it again: $said"
    # The build's packages are debian/control's: apt-get reads them from the tree.
    grep -qxF "    apt-get build-dep $work/tree" <<<"$said" \
        || fail "$* does not say how to install the build dependencies: $said"
}

check tools/setup.sh
check tools/setup.sh build-other -DVORTISK_WERROR=ON
check tools/run.sh /s
check ./tools/run.sh
check tools/test.sh
check tools/package.sh
check tools/sanitize.sh
echo "each tool names the command that was typed"
