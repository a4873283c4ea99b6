#!/usr/bin/env bash
# scripts/chroot_check.sh [--reuse-build] DIR: runs the test command
# (scripts/test.sh) inside a plain Debian 12 chroot at DIR, as package
# builders use: a minimal debootstrap root entered with chroot, /proc and /dev
# mounted, nothing else (its / is no mount point, there is no D-Bus session,
# no locale but C, no user but root). Run as root.
#
# Makes the root when DIR holds none (needs debootstrap), reuses it otherwise
# (packages installed by an earlier run stay). Clones the current commit of
# this checkout into DIR/src, replacing an earlier clone; with --reuse-build
# the earlier clone's build folder is kept, so only what changed is rebuilt.
# Mounts proc and dev for the run and unmounts them on exit. The output goes
# to the terminal and to DIR/chroot_check.log; the exit status is the test
# command's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reuse_build=0
if [[ ${1:-} == --reuse-build ]]; then
    reuse_build=1
    shift
fi
[[ $# -eq 1 ]] || { echo "usage: $0 [--reuse-build] DIR" >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "chroot_check: run as root (debootstrap, mount and chroot need it)" >&2; exit 1; }
mkdir -p "$1"
dir=$(cd "$1" && pwd)
case $dir/ in
"$root"/*) echo "chroot_check: DIR must lie outside the checkout ($root)" >&2; exit 2 ;;
esac
commit=$(git -C "$root" rev-parse HEAD)
[[ -z $(git -C "$root" status --porcelain --untracked-files=no) ]] ||
    echo "chroot_check: uncommitted changes are not tested; testing $commit" >&2

if [[ ! -f $dir/etc/debian_version ]]; then
    command -v debootstrap >/dev/null ||
        { echo "chroot_check: install debootstrap first (apt-get install debootstrap)" >&2; exit 1; }
    echo "chroot_check: making a Debian 12 root in $dir"
    debootstrap --variant=minbase bookworm "$dir" "${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
fi
# Name resolution for apt inside the root.
cp -L /etc/resolv.conf "$dir/etc/resolv.conf"

mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" || umount -l "${mounted[i]}" || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
if ! mountpoint -q "$dir/proc"; then
    mount -t proc proc "$dir/proc"
    mounted+=("$dir/proc")
fi
if ! mountpoint -q "$dir/dev"; then
    mount --bind /dev "$dir/dev"
    mounted+=("$dir/dev")
fi

# A fresh clone of the commit, made from outside (the root has no git yet).
src=$dir/src
if [[ $reuse_build -eq 1 && -d $src/build ]]; then
    mv "$src/build" "$dir/build.kept"
fi
rm -rf "$src"
git clone -q --no-checkout "$root" "$src"
git -C "$src" checkout -q --detach "$commit"
if [[ -d $dir/build.kept ]]; then
    mv "$dir/build.kept" "$src/build"
fi

echo "chroot_check: testing $commit in $dir"
start=$(date +%s)
status=0
# A clean environment: nothing of the caller's shell (compiler launchers,
# locale, session bus) leaks into the root.
chroot "$dir" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM=dumb /bin/bash -c 'cd /src && bash scripts/test.sh' 2>&1 |
    tee "$dir/chroot_check.log" || status=$?
echo "chroot_check: commit $commit, exit $status after $(($(date +%s) - start)) s"
exit "$status"
