#!/usr/bin/env bash
# Builds the Debian source and binary packages as the archive does, into build-package/, and
# checks them with lintian: tools/package.sh [options]
# Install the result afterwards with: sudo apt install ./build-package/vortisk_*.deb
#
# The tree (its tracked and new files, never a build) becomes the source package; that is
# unpacked into a folder of its own and built by dpkg-buildpackage with debian/control's
# Build-Depends, which tools/setup.sh installs.
#   --twice           builds the same source a second time in another folder, with another
#                     umask and locale, and fails unless the .debs are the same bytes
#                     (diffoscope, where installed, shows what differs)
#   --built           builds nothing: checks what the last run built
#   --autopkgtest     runs debian/tests against the built packages (as root: it installs them)
#   --check-install   (as root, on a machine of one's own, such as CI's) installs the packages
#                     with apt, runs the programs once and removes them again
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$here/build-package
twice=0 built=0 autopkgtest=0 check_install=0
for option in "$@"; do
    case "$option" in
        --twice) twice=1 ;;
        --built) built=1 ;;
        --autopkgtest) autopkgtest=1 ;;
        --check-install) check_install=1 ;;
        *) echo "$0: unknown option $option" >&2; exit 2 ;;
    esac
done

# Debian's version (1.2.0-1) and the program's (1.2.0), from the changelog's newest entry.
read -r newest_entry <"$here/debian/changelog"
version=${newest_entry#vortisk (}
version=${version%%)*}
upstream=${version%-*}

# The tree's files, NUL-separated: tracked and new ones, never a build.
tree_files() {
    if [ "$(git -C "$here" rev-parse --show-toplevel 2>/dev/null)" = "$here" ]; then
        git -C "$here" ls-files -z --cached --others --exclude-standard
    else
        # A copy without git, such as a Debian root's: all but the builds.
        find . \( -path './build*' -o -path ./out -o -path ./screenshots -o -name __pycache__ \) -prune \
            -o \( -type f -o -type l \) -print0
    fi
}

# build FOLDER: unpacks the source package into FOLDER and builds it there.
build() {
    local folder=$1
    rm -rf "$folder"
    mkdir -p "$folder"
    dpkg-source -x "$out/source/vortisk_$version.dsc" "$folder/vortisk-$upstream" >/dev/null
    cp "$out/source/vortisk_$upstream".orig.tar.* "$folder/"
    (cd "$folder/vortisk-$upstream" && dpkg-buildpackage -us -uc) >"$folder/build.log" 2>&1 || {
        tail -n 40 "$folder/build.log" >&2
        echo "dpkg-buildpackage failed: $folder/build.log" >&2
        exit 1
    }
}

if ((!built)); then
    printf -v command_line '%q ' "$0" "$@"
    VORTISK_COMMAND_LINE=${command_line% } "$here/tools/setup.sh" --build-packages-only
    rm -rf "$out"
    # The program's tarball is the tree without debian/, which the Debian tarball carries.
    tree=$out/source/vortisk-$upstream
    mkdir -p "$tree"
    (cd "$here" && tree_files | tar --null -T - -cf -) | tar -C "$tree" -xf -
    epoch=$(cd "$here" && dpkg-parsechangelog -S Timestamp)
    (cd "$out/source" && tar --sort=name --mtime="@$epoch" --clamp-mtime --owner=0 --group=0 --numeric-owner \
        --exclude="vortisk-$upstream/debian" -cf - "vortisk-$upstream" | xz -9 >"vortisk_$upstream.orig.tar.xz")
    (cd "$out/source" && dpkg-source -b "vortisk-$upstream" >/dev/null)
    rm -rf "$tree"
    echo "Building vortisk $version from $out/source/vortisk_$version.dsc"
    start=$SECONDS
    if ((twice)); then
        (umask 0022 && LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC build "$out/first")
    else
        build "$out/first"
    fi
    echo "Built in $((SECONDS - start)) s"
    if ((twice)); then
        # Another folder, umask, locale and time zone, and later: the bytes must not change.
        echo "Building it again in another folder, with another umask and locale"
        start=$SECONDS
        (umask 0002 && LC_ALL=C LANG=C TZ=Pacific/Kiritimati build "$out/second/elsewhere")
        echo "Built again in $((SECONDS - start)) s"
    fi
    cmp -s "$out/source/vortisk_$version.dsc" "$out/first/vortisk_$version.dsc" \
        || { echo "The build made another source package than it was given" >&2; exit 1; }
    cp "$out/first"/*.deb "$out/first"/*.dsc "$out/first"/*.tar.* "$out/first"/*.buildinfo "$out/first"/*.changes "$out/"
fi

debs=("$out"/*.deb)
if ((twice)); then
    differ=()
    for deb in "${debs[@]}"; do
        again=$out/second/elsewhere/$(basename "$deb")
        cmp -s "$deb" "$again" || differ+=("$(basename "$deb")")
    done
    if ((${#differ[@]})); then
        echo "The second build differs: ${differ[*]}" >&2
        if command -v diffoscope >/dev/null 2>&1; then
            for name in "${differ[@]}"; do
                diffoscope --text - "$out/$name" "$out/second/elsewhere/$name" >&2 || true
            done
        fi
        exit 1
    fi
    echo "Both builds gave the same bytes: $(cd "$out" && sha256sum ./*.deb | tr '\n' ' ')"
fi

changes=("$out"/*.changes)
if command -v lintian >/dev/null 2>&1; then
    # The .changes names the .dsc, the source tarball and the .debs: lintian reads them all.
    echo "lintian --pedantic ${changes[*]}"
    said=$(lintian --pedantic --fail-on error,warning,pedantic "${changes[@]}") || {
        echo "$said" >&2
        exit 1
    }
    if [ -n "$said" ]; then
        echo "$said" >&2
        exit 1
    fi
    echo "lintian found nothing to report."
else
    echo "lintian is not installed: the package was built but not checked."
fi

if ((autopkgtest)); then
    # The null runner: this machine is the testbed.
    autopkgtest --output-dir "$out/autopkgtest" ${VORTISK_E2E_DISPLAYS:+--env=VORTISK_E2E_DISPLAYS="$VORTISK_E2E_DISPLAYS"} \
        "${changes[@]}" -- null
fi

if ((check_install)); then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${debs[@]}"
    # An unknown switch opens no window, so this needs no display: it proves the libraries load.
    /usr/bin/vortisk /x
    /usr/libexec/xscreensaver/vortisk-hack --version
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q vortisk
    echo "The package installs, runs and is removed again."
fi
