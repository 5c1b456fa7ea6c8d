#!/usr/bin/env bash
# The fuzz canary: builds the fuzz targets against known faults
# (-DNMEACLOCK_PLANTED_FAULT=ON, see src/common/planted_fault.h) and
# requires each target to find one within its time budget, starting from
# its seed corpus. A target that no longer finds them has stopped comparing
# what it should (say, only the number of table lines).
#   .ci/fuzz_canary.sh [BUILD_DIR]     SECONDS_PER_TARGET (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-ci-fuzz-canary}
budget=${SECONDS_PER_TARGET:-20}

CC=clang CXX=clang++ cmake -S . -B "$build" -DNMEACLOCK_WERROR=ON -DNMEACLOCK_FUZZ=ON -DNMEACLOCK_TESTS=OFF \
    -DNMEACLOCK_PLANTED_FAULT=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for target in line_parser table_format conversion report; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    start=$SECONDS
    # timeout: a fault that makes the target hang fails the canary too.
    if timeout "$((budget + 60))" "$build/fuzz/fuzz_$target" -max_total_time="$budget" -max_len=4096 -artifact_prefix="$work/" \
        "$work/$target" >"$work/$target.log" 2>&1; then
        echo "fuzz_$target: did not find the planted faults in $budget s"
        tail -n 5 "$work/$target.log"
        failed=1
    elif grep -q "ERROR: libFuzzer: deadly signal" "$work/$target.log"; then
        echo "fuzz_$target: found a planted fault after $((SECONDS - start)) s"
    else
        echo "fuzz_$target: failed otherwise"
        tail -n 40 "$work/$target.log"
        failed=1
    fi
done
exit "$failed"
