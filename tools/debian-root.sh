#!/usr/bin/env bash
# Runs a command of this tree in a fresh Debian root of a given release, as a user of that
# release would: tools/debian-root.sh [--package] RELEASE [command...]
#   RELEASE   12 (bookworm) or 13 (trixie)
#   command   default: tools/test.sh
#   --package first builds the Debian package twice in a root made anew, where only its
#             Build-Depends are installed (tools/package.sh --twice); the command can then
#             check what was built (tools/package.sh --built ...)
#
# The root is made with debootstrap from this machine's own apt sources into
# build-debian<RELEASE>/root (VORTISK_DEBIAN_ROOT chooses another folder; VORTISK_DEBIAN_FRESH=1
# makes it anew). The tracked files of this tree are copied to /src in it, the packages the
# build and the tests need are installed with the network, then the command runs there
# without it, and the root's X servers live in a network namespace of their own, so their
# abstract sockets never meet this machine's displays. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
package=0
if [ "${1:-}" = --package ]; then
    package=1
    shift
fi
release=${1:-}
case "$release" in
    12 | bookworm) release=12 suite=bookworm ;;
    13 | trixie) release=13 suite=trixie ;;
    *) echo "Usage: $0 [--package] 12|13 [command...]" >&2; exit 2 ;;
esac
shift
root=${VORTISK_DEBIAN_ROOT:-$here/build-debian$release/root}
fresh=${VORTISK_DEBIAN_FRESH:-0}
# A root where other packages than the build's were installed proves nothing about them.
((!package)) || fresh=1
command=("$@")
((${#command[@]})) || command=(tools/test.sh)

if [ "$(id -u)" -ne 0 ]; then
    echo "$0 makes and enters a Debian root (debootstrap, chroot, mounts): run it as root," >&2
    echo "e.g. sudo $0${*:+ $*}" >&2
    exit 1
fi
for tool in debootstrap unshare ip; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "Installing debootstrap and iproute2"
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap iproute2 util-linux
        break
    fi
done

# The first archive and security URIs this machine's apt uses, whatever the sources' form.
sources() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
        | awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }'
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '$1 == "URIs:" { for (i = 2; i <= NF; i++) print $i }'
}
archive=$(sources | grep -v -- '-security' | head -n1 || true)
security=$(sources | grep -- '-security' | head -n1 || true)
archive=${archive:-http://deb.debian.org/debian}
security=${security:-${archive%/debian}/debian-security}

mounts=()
namespace=""
cleanup() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -l "${mounts[i]}" 2>/dev/null || true
    done
    [ -z "$namespace" ] || ip netns delete "$namespace" 2>/dev/null || true
}
trap cleanup EXIT

if [ "$fresh" = 1 ] || [ ! -e "$root/.vortisk-ready" ]; then
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    echo "Making a Debian $release root in $root from $archive"
    debootstrap --variant=minbase "$suite" "$root" "$archive" >"$root.log" 2>&1 || {
        tail -n 30 "$root.log" >&2
        exit 1
    }
    cat >"$root/etc/apt/sources.list" <<EOF
deb $archive $suite main
deb $archive $suite-updates main
deb $security $suite-security main
EOF
    # No service starts inside a root that is only being set up.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    touch "$root/.vortisk-ready"
fi

bind() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2"
    mounts+=("$root$2")
}
bind proc /proc -t proc
bind sysfs /sys -t sysfs
bind /dev /dev --rbind
mount --make-rslave "$root/dev"
bind tmpfs /tmp -t tmpfs -o mode=1777
bind tmpfs /run -t tmpfs -o mode=755
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# The tree as committed or about to be: tracked and new files, never the host's builds.
rm -rf "$root/src"
mkdir -p "$root/src"
(cd "$here" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -C "$root/src" -xf -
if [ -d "$here/../shared" ]; then
    rm -rf "$root/shared"
    cp -r "$here/../shared" "$root/shared"
fi

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" VORTISK_WERROR="${VORTISK_WERROR:-OFF}" \
        ${CI:+CI="$CI"} bash -c 'cd /src && "$@"' bash "$@"
}

# The packages are fetched with the network; the command then runs without it.
if ((package)); then
    echo "Debian $release: building the package with its Build-Depends alone"
    in_root tools/package.sh --twice
fi
echo "Debian $release: installing what the build and the tests need"
in_root tools/setup.sh --packages-only
namespace=vortisk-debian$release-$$
ip netns add "$namespace"
ip -n "$namespace" link set lo up
echo "Debian $release: ${command[*]}"
start=$SECONDS
status=0
ip netns exec "$namespace" chroot "$root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" VORTISK_WERROR="${VORTISK_WERROR:-OFF}" ${CI:+CI="$CI"} \
    bash -c 'cd /src && "$@"' bash "${command[@]}" || status=$?
echo "Debian $release: ${command[*]} ended with status $status after $((SECONDS - start)) s"
exit "$status"
