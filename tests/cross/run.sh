#!/usr/bin/env bash
# Cross-builds nmeaclock and its tests with Debian's cross compilers, runs
# the whole test suite under qemu-user, and checks that the tool writes the
# same table and standard output as the native build, byte for byte, on the
# sample log, a generated log and any log named in LOGS.
#   tests/cross/run.sh [ARCH...]     ARCH: i686 (default), s390x (default), aarch64
# Needs qemu-user, libgtest-dev and g++-ARCH-linux-gnu (Debian's name for
# i686 is g++-i686-linux-gnu). NMEACLOCK_DIFFERENTIAL_COUNT sets the
# differential tests' sample count (a million, about 35 s an architecture
# under emulation); LINES the generated log's length (200000); NATIVE_BUILD
# an existing native build folder to take the tool from.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
architectures=("$@")
((${#architectures[@]} > 0)) || architectures=(i686 s390x)
lines=${LINES:-200000}

for arch in "${architectures[@]}"; do
    [[ -f cmake/toolchains/$arch-linux-gnu.cmake ]] || { echo "no toolchain file for $arch" >&2; exit 2; }
    command -v "$arch-linux-gnu-g++" >/dev/null || { echo "$arch-linux-gnu-g++ is missing" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The native tool and a generated log to compare with.
native=${NATIVE_BUILD:-build-cross-native}
[[ -f $native/CMakeCache.txt ]] || cmake -S . -B "$native" -DNMEACLOCK_TESTS=OFF >/dev/null
cmake --build "$native" -j2 --target nmeaclock >/dev/null
"${CXX:-g++}" -O2 -std=c++20 -I tests -o "$work/generate_log" bench/generate_log.cpp
"$work/generate_log" "$lines" "$work/generated.log"
logs=(examples/sample.log "$work/generated.log")
read -r -a extra <<<"${LOGS:-}"
logs+=("${extra[@]}")

# Runs TOOL on a copy of LOG in FOLDER; leaves the table and the output there.
convert() {
    local tool=$1 log=$2 folder=$3 status=0
    cp "$log" "$folder/log.txt"
    (cd "$folder" && "$tool" log.txt >stdout) || status=$?
    [[ $status == 1 ]] || { echo "$tool exited with $status on $log" >&2; exit 1; }
}
convert_native() { convert "$root/$native/nmeaclock" "$@"; }
convert_emulated() { convert "$root/$build/tests/nmeaclock-emulated" "$@"; }
source tests/compare_tables.sh

for arch in "${architectures[@]}"; do
    build=build-cross-$arch
    printf '\n=== %s: build\n' "$arch"
    start=$SECONDS
    # Without link-time optimization: the code is compiled once, and the
    # native build already tests the optimized whole.
    cmake -S . -B "$build" --toolchain "cmake/toolchains/$arch-linux-gnu.cmake" -DNMEACLOCK_WERROR=ON \
        -DNMEACLOCK_LTO=OFF -DNMEACLOCK_GTEST_SOURCE=/usr/src/googletest >/dev/null
    cmake --build "$build" -j2
    printf '\n=== %s: tests under qemu-user\n' "$arch"
    ctest --test-dir "$build" --output-on-failure -j2
    printf '\n=== %s: tables against the native build\n' "$arch"
    compare_tables convert_native "$work/native" convert_emulated "$work/$arch" "${logs[@]}"
    echo "$arch: passed in $((SECONDS - start)) s"
done
