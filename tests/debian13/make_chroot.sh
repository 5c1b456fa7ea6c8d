#!/usr/bin/env bash
# Makes, once per machine, a minimal Debian 13 (trixie) chroot and prints its
# path; what building and testing need comes later, from the README's
# quick-start commands run inside (run.sh).
#   tests/debian13/make_chroot.sh [DIR]    DIR: /var/cache/nmeaclock-ci/trixie
# Needs root, and the network while the chroot is made; installs debootstrap
# where it is missing. A half-made chroot is made again from the start; a
# finished one is brought up to date only when NMEACLOCK_TRIXIE_UPDATE=1.
set -euo pipefail
chroot_dir=${1:-${NMEACLOCK_TRIXIE:-/var/cache/nmeaclock-ci/trixie}}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
ready=$chroot_dir/.nmeaclock-ready

# Two runs at once on one machine: the second waits for the first.
mkdir -p "$(dirname "$chroot_dir")"
exec 9>"$chroot_dir.lock"
flock 9

in_chroot() { "$(dirname "$0")/in_chroot.sh" "$chroot_dir" "$@"; }

# Removes DIR, first unmounting what a killed debootstrap left mounted in it
# (its /proc and /sys), deepest first; --one-file-system in case one holds on.
remove_tree() {
    findmnt -rn -o TARGET | awk -v dir="$1" '$0 == dir || index($0, dir "/") == 1' | sort -r | xargs -r umount -l
    rm -rf --one-file-system "$1"
}

if [[ ! -f $ready ]]; then
    if ! command -v debootstrap >/dev/null; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >&2
    fi
    remove_tree "$chroot_dir"
    remove_tree "$chroot_dir.partial"
    echo "making a minimal Debian 13 in $chroot_dir" >&2
    debootstrap --variant=minbase trixie "$chroot_dir.partial" "$mirror" >&2
    mv "$chroot_dir.partial" "$chroot_dir"
    touch "$ready"
elif [[ ${NMEACLOCK_TRIXIE_UPDATE:-0} == 1 ]]; then
    in_chroot sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get upgrade -y -qq && apt-get clean' >&2
fi
echo "$chroot_dir"
