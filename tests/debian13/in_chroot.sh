#!/usr/bin/env bash
# Runs a command in a chroot with /proc and /dev, mounted in a mount
# namespace of its own, so that they go when the command ends, whatever
# way it ends:
#   tests/debian13/in_chroot.sh DIR COMMAND [ARG...]
# Needs root. The environment is emptied but for PATH, HOME, LANG,
# NMEACLOCK_DIFFERENTIAL_COUNT and the proxies apt may need (http_proxy,
# https_proxy, no_proxy).
set -euo pipefail
chroot_dir=$1
shift
exec unshare --mount --propagation private -- sh -c '
    dir=$1; shift
    mount -t proc proc "$dir/proc" && mount --rbind /dev "$dir/dev" &&
        exec chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            ${NMEACLOCK_DIFFERENTIAL_COUNT:+NMEACLOCK_DIFFERENTIAL_COUNT=$NMEACLOCK_DIFFERENTIAL_COUNT} \
            ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} \
            ${no_proxy:+no_proxy=$no_proxy} "$@"' \
    in_chroot "$chroot_dir" "$@"
