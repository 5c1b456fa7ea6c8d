#!/usr/bin/env bash
# Makes (once per machine) a minimal Debian 13 (trixie) chroot with what
# building and testing nmeaclock need, and prints its path.
#   tests/debian13/make_chroot.sh [DIR]    DIR: /var/cache/nmeaclock-ci/trixie
# Needs root; installs debootstrap where it is missing. A half-made chroot is made again from the
# start; a finished one gets the packages added to the list below, and is
# brought up to date only when NMEACLOCK_TRIXIE_UPDATE=1.
set -euo pipefail
chroot_dir=${1:-${NMEACLOCK_TRIXIE:-/var/cache/nmeaclock-ci/trixie}}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
packages=(cmake g++ make libgtest-dev nlohmann-json3-dev)
ready=$chroot_dir/.nmeaclock-ready

# Two runs at once on one machine: the second waits for the first.
mkdir -p "$(dirname "$chroot_dir")"
exec 9>"$chroot_dir.lock"
flock 9

in_chroot() { "$(dirname "$0")/in_chroot.sh" "$chroot_dir" "$@"; }

if [[ ! -f $ready ]]; then
    if ! command -v debootstrap >/dev/null; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >&2
    fi
    rm -rf "$chroot_dir" "$chroot_dir.partial"
    echo "making a minimal Debian 13 in $chroot_dir" >&2
    debootstrap --variant=minbase trixie "$chroot_dir.partial" "$mirror" >&2
    mv "$chroot_dir.partial" "$chroot_dir"
    in_chroot sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" && apt-get clean' \
        install "${packages[@]}" >&2
    printf '%s\n' "${packages[@]}" >"$ready"
elif [[ $(cat "$ready") != "$(printf '%s\n' "${packages[@]}")" ]]; then
    in_chroot sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" && apt-get clean' \
        install "${packages[@]}" >&2
    printf '%s\n' "${packages[@]}" >"$ready"
elif [[ ${NMEACLOCK_TRIXIE_UPDATE:-0} == 1 ]]; then
    in_chroot sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get upgrade -y -qq && apt-get clean' >&2
fi
echo "$chroot_dir"
