#!/usr/bin/env bash
# The README's two commands for ~/.xscreensaver, run as written on files that
# xscreensaver-settings 6.06 wrote: the install step adds one Vortisk entry to the
# programs list, and the uninstall step takes it out again, also after
# xscreensaver-settings has rewritten the entry in its own layout.
# Usage: xscreensaver_recipe_test.sh SOURCE-FOLDER
set -euo pipefail
source=$1
data=$source/tests/packaging/testdata
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The README's command that names the file, indented as a code line.
command_for() {
    local found
    found=$(grep -E "^ +sed -i '$1.*~/\.xscreensaver\$" "$source/README.md") || fail "the README gives no sed for $2"
    [ "$(wc -l <<<"$found")" -eq 1 ] || fail "the README gives more than one sed for $2"
    sed -E 's/^ +//' <<<"$found"
}
install=$(command_for 's/\^programs:' "the install step")
uninstall=$(command_for '/\^programs:/' "the uninstall step")
run() { HOME=$home bash -c "$1"; }
programs() { sed -n '/^programs:/,/^$/p' "$1"; }

cp "$data/xscreensaver-as-written" "$home/.xscreensaver"
run "$install"
added=$(diff "$data/xscreensaver-as-written" "$home/.xscreensaver" | grep '^>' || true)
[ "$(wc -l <<<"$added")" -eq 1 ] && grep -q 'vortisk-hack' <<<"$added" \
    || fail "the install step did not add one Vortisk entry: $added"
programs "$home/.xscreensaver" | sed -n 2p | grep -q 'vortisk-hack .*\\n\\$' \
    || fail "the Vortisk entry is not an entry of the programs list"
run "$uninstall"
cmp -s "$data/xscreensaver-as-written" "$home/.xscreensaver" \
    || fail "install and uninstall did not give back the file: $(diff "$data/xscreensaver-as-written" "$home/.xscreensaver")"

cp "$data/xscreensaver-vortisk-chosen" "$home/.xscreensaver"
run "$uninstall"
[ "$(programs "$home/.xscreensaver")" = "$(programs "$data/xscreensaver-as-written")" ] \
    || fail "the uninstall step left another programs list than before the install"
[ "$(grep -vc vortisk-hack "$data/xscreensaver-vortisk-chosen")" -eq "$(wc -l <"$home/.xscreensaver")" ] \
    || fail "the uninstall step changed more than the Vortisk entry"
echo "the README's sed commands add and remove exactly the Vortisk entry"
