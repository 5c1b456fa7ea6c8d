#!/usr/bin/env bash
# The test suite from a folder that only its owner may enter, as `mktemp -d`
# makes and as /root is: tests that run part of themselves as another user
# must not need to reach the build.
#   .ci/anywhere.sh BUILD   the suite of an existing build, with this
#                           checkout's folder made mode 0700 meanwhile
#   .ci/anywhere.sh         a fresh clone in a mode-0700 folder, built anew
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# > 0)); then
    mode=$(stat -c %a .)
    trap 'chmod "$mode" .' EXIT
    chmod 0700 .
    ctest --test-dir "$1" --output-on-failure -j2
    exit
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
chmod 0700 "$folder"
git clone -q --no-checkout . "$folder/nmeaclock"
git -C "$folder/nmeaclock" checkout -q "$(git rev-parse HEAD)"
cd "$folder/nmeaclock"
cmake -S . -B build -DNMEACLOCK_WERROR=ON -DNMEACLOCK_TESTS=ON >/dev/null
cmake --build build -j2 >/dev/null
ctest --test-dir build --output-on-failure
