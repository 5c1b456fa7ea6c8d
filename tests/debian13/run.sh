#!/usr/bin/env bash
# Debian 13 (trixie, glibc 2.41) beside the Debian 12 this runs on: makes a
# minimal trixie chroot once per machine (make_chroot.sh), builds and runs
# the whole test suite there from a copy of the clone, the README's test
# command as it stands, then checks that the tool writes the same table and
# standard output on both systems, byte for byte, on the sample log, a
# generated log, every log in ../shared/real-nmea/ (where that folder
# exists), a log of odd numbers (generate_odd_log.cpp) and one of nan(...)
# in lines of every length (generate_long_nan_log.cpp), and that this table
# is the one glibc 2.41's sscanf gives on each whole line
# (table_by_sscanf.cpp). Last, the same
# static sscanf probe (sscanf_probe.cpp) runs on both C libraries: every
# text they read apart must hold "nan(", the one difference the parser
# settles itself.
#   tests/debian13/run.sh
# Needs root, debootstrap and the network the first time. NMEACLOCK_TRIXIE
# names the chroot (/var/cache/nmeaclock-ci/trixie); NATIVE_BUILD an
# existing native build folder to take the tool from; LINES the generated
# log's length (200000); REAL_NMEA the folder of real logs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
here=tests/debian13
lines=${LINES:-200000}
real_logs=${REAL_NMEA:-$root/../shared/real-nmea}

chroot_dir=$("$here/make_chroot.sh")
in_chroot() { "$here/in_chroot.sh" "$chroot_dir" "$@"; }

# The copy of the clone, inside the chroot; the host's side of the work.
inside=$(mktemp -d "$chroot_dir/tmp/nmeaclock-XXXXXX")
work=$(mktemp -d)
trap 'rm -rf "$inside" "$work"' EXIT
clone=/tmp/$(basename "$inside")
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion | tar -xf - -C "$inside"
else
    tar -cf - --exclude='./build*' . | tar -xf - -C "$inside"
fi

printf '\n=== Debian %s: build and test (the README'"'"'s test command)\n' "$(cat "$chroot_dir/etc/debian_version")"
start=$SECONDS
test_command=$(grep -o "cmake -S . -B build -DNMEACLOCK_WERROR=ON -DNMEACLOCK_TESTS=ON && cmake --build build -j2 && ctest --test-dir build --output-on-failure" README.md | head -n 1)
[[ -n $test_command ]] || { echo "README's test command not found" >&2; exit 1; }
in_chroot sh -c "cd $clone && $test_command"
in_chroot "$clone/build/tests/nmeaclock_tests" --gtest_filter=NotANumber.HostSscanfProbe --gtest_brief=1 |
    grep -v '^\[' || true

printf '\n=== tables on Debian 12 and Debian 13\n'
native=${NATIVE_BUILD:-build-debian13-native}
[[ -f $native/CMakeCache.txt ]] || cmake -S . -B "$native" -DNMEACLOCK_TESTS=OFF >/dev/null
cmake --build "$native" -j2 --target nmeaclock >/dev/null
"${CXX:-g++}" -O2 -std=c++20 -I tests -o "$work/generate_log" bench/generate_log.cpp
"$work/generate_log" "$lines" "$work/generated.log"
"${CXX:-g++}" -O2 -std=c++20 -o "$work/generate_odd_log" "$here/generate_odd_log.cpp"
"$work/generate_odd_log" "$work/odd.log"
"${CXX:-g++}" -O2 -std=c++20 -o "$work/generate_long_nan_log" "$here/generate_long_nan_log.cpp"
"$work/generate_long_nan_log" "$work/long-nan.log"
logs=(examples/sample.log "$work/generated.log" "$work/odd.log" "$work/long-nan.log")
if [[ -d $real_logs ]]; then
    shopt -s nullglob
    logs+=("$real_logs"/*.log)
    shopt -u nullglob
fi

# Runs the tool in FOLDER (on the host, or inside the chroot when FOLDER is
# in it) on a copy of LOG; leaves the table and the output there.
convert() {
    local log=$1 folder=$2 status=0
    rm -rf "$folder" && mkdir -p "$folder"
    cp "$log" "$folder/log.txt"
    if [[ $folder == "$chroot_dir"/* ]]; then
        in_chroot sh -c "cd ${folder#"$chroot_dir"} && $clone/build/nmeaclock log.txt >stdout" || status=$?
    else
        (cd "$folder" && "$root/$native/nmeaclock" log.txt >stdout) || status=$?
    fi
    [[ $status == 1 ]] || { echo "nmeaclock exited with $status on $log" >&2; exit 1; }
}

# The truth: glibc 2.41's sscanf on each whole line, however long (a static
# build, run here).
in_chroot g++ -O2 -std=c++20 -static -I"$clone/src" -o "$clone/table_by_sscanf" \
    "$clone/$here/table_by_sscanf.cpp" "$clone/src/format/table_format_reference.cpp"

table_lines=0
for log in "${logs[@]}"; do
    convert "$log" "$work/debian12"
    convert "$log" "$inside/debian13"
    cmp "$work/debian12/log.zdapc" "$inside/debian13/log.zdapc" || { echo "table differs: $log" >&2; exit 1; }
    cmp "$work/debian12/stdout" "$inside/debian13/stdout" || { echo "output differs: $log" >&2; exit 1; }
    "$inside/table_by_sscanf" "$log" "$work/by-sscanf"
    cmp "$work/by-sscanf" "$work/debian12/log.zdapc" || { echo "table differs from glibc 2.41's sscanf: $log" >&2; exit 1; }
    table_lines=$((table_lines + $(wc -l <"$work/debian12/log.zdapc")))
done
echo "tables and output identical, and as glibc 2.41's sscanf reads each whole line, for ${#logs[@]} logs, $table_lines table lines"

printf '\n=== sscanf of glibc 2.36 and 2.41 on odd numbers\n'
in_chroot g++ -O1 -std=c++20 -static -o "$clone/sscanf_probe" "$clone/$here/sscanf_probe.cpp"
"$inside/sscanf_probe" >"$work/probe-static"
"${CXX:-g++}" -O1 -std=c++20 -o "$work/sscanf_probe" "$here/sscanf_probe.cpp"
"$work/sscanf_probe" >"$work/probe-native"
paste -d '\n' "$work/probe-native" "$work/probe-static" | paste - - | awk -F '\t' '$1 != $2' >"$work/probe-differences"
echo "$(wc -l <"$work/probe-native") texts, $(wc -l <"$work/probe-differences") read apart"
if grep -vi 'nan(' "$work/probe-differences" | head -n 5 | grep .; then
    echo "the C libraries read texts apart that hold no nan(: a difference the parser does not settle" >&2
    exit 1
fi
echo "Debian 13: passed in $((SECONDS - start)) s"
