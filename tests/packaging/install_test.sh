#!/usr/bin/env bash
# Installs the build into a fresh DESTDIR as a package would and checks what landed there:
# the files, the desktop entry and metadata as the desktop's own validators see them, and
# the installed program running on its own, away from the build tree.
# Usage: install_test.sh BUILD-FOLDER
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
root=$dest/usr

expected=(
    bin/vortisk
    share/applications/org.vortisk.Vortisk.desktop
    share/metainfo/org.vortisk.Vortisk.metainfo.xml
    share/icons/hicolor/scalable/apps/vortisk.svg
    share/man/man6/vortisk.6.gz
    share/doc/vortisk/copyright
    share/doc/vortisk/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/vortisk.png")
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "$file is not installed"
done
[ -x "$root/bin/vortisk" ] || fail "bin/vortisk is not executable"
grep -qx 'License: Expat' "$root/share/doc/vortisk/copyright" || fail "the copyright file names no licence"
grep -q '<project_license>MIT</project_license>' "$root/share/metainfo/org.vortisk.Vortisk.metainfo.xml" \
    || fail "the metadata names no licence"

entry=$root/share/applications/org.vortisk.Vortisk.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Exec=vortisk /c' "$entry" || fail "the desktop entry does not open the settings dialog"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the entry's icon '$icon' is not installed"

appstreamcli validate --no-net "$root/share/metainfo/org.vortisk.Vortisk.metainfo.xml" \
    || fail "appstreamcli rejects the metadata"
grep -q '<launchable type="desktop-id">org.vortisk.Vortisk.desktop</launchable>' \
    "$root/share/metainfo/org.vortisk.Vortisk.metainfo.xml" || fail "the metadata does not launch the entry"

gzip -t "$root/share/man/man6/vortisk.6.gz" || fail "the manual page is not a sound gzip file"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man6/vortisk.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns about the manual page: $warnings"

# From an empty folder, so nothing of the build tree can be found by accident.
run=$(mktemp -d -p "$dest")
status=0
(cd "$run" && env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$run" "$root/bin/vortisk" /x) \
    || status=$?
[ "$status" -eq 0 ] || fail "the installed vortisk /x ended with status $status"
[ -z "$(ls -A "$run")" ] || fail "vortisk /x left files behind: $(ls -A "$run")"

echo "installed ${#expected[@]} files into DESTDIR; validators and the installed program agree"
