#!/usr/bin/env bash
# Debian 13 (trixie, glibc 2.41) beside the Debian 12 this runs on: makes a
# minimal trixie chroot once per machine (make_chroot.sh), runs the README's
# two quick-start commands there as they stand, as root, in a copy of the
# clone (they install what building and testing need, build, convert the
# sample and run the whole test suite), then checks that the tool writes the
# same table and standard output on both systems, byte for byte, on the
# sample log, a generated log, every log in the folder NMEACLOCK_REAL_LOGS
# names (the real receivers' logs, where it is set), a log of odd numbers
# (generate_odd_log.cpp) and one of nan(...) in lines of every length
# (generate_long_nan_log.cpp), and that this table is the one glibc 2.41's
# sscanf gives on each whole line (table_by_sscanf.cpp). Last, the same static sscanf probe
# (sscanf_probe.cpp) runs on both C libraries: every text they read apart
# must hold "nan(", the one difference the parser settles itself.
#   tests/debian13/run.sh
# Needs root, and the network while the chroot is made and the first time
# the quick-start commands install into it (later runs find the packages
# there, as a second run on any machine does). NMEACLOCK_TRIXIE names the
# chroot (/var/cache/nmeaclock-ci/trixie); NATIVE_BUILD an existing native
# build folder to take the tool from; LINES the generated log's length
# (200000).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
here=tests/debian13
lines=${LINES:-200000}
real_logs=${NMEACLOCK_REAL_LOGS:-}
native=${NATIVE_BUILD:-build-debian13-native}

printf '\n=== Debian 13 in a chroot: needs root, and the network until the chroot and its packages are cached\n'
((EUID == 0)) || { echo "tests/debian13/run.sh needs root (chroot, mounts)" >&2; exit 1; }
chroot_dir=$("$here/make_chroot.sh") || { echo "the Debian 13 chroot could not be made (see above)" >&2; exit 1; }
in_chroot() { "$here/in_chroot.sh" "$chroot_dir" "$@"; }

# Copies of the clone that killed runs left behind, gone after a day (a
# running one is younger).
flock "$chroot_dir.lock" find "$chroot_dir/tmp" -mindepth 1 -maxdepth 1 -name 'nmeaclock-*' -mmin +1440 \
    -exec rm -rf --one-file-system {} +

# The copy of the clone, inside the chroot; the host's side of the work.
inside=$(mktemp -d "$chroot_dir/tmp/nmeaclock-XXXXXX")
work=$(mktemp -d)
trap 'rm -rf "$inside" "$work"' EXIT
clone=/tmp/$(basename "$inside")
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # The working tree as it is: tracked files deleted in it are left out.
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ ! -e $file && ! -L $file ]] || printf '%s\0' "$file"; done |
        tar --null --no-recursion -T - -cf - | tar -xf - -C "$inside"
else
    tar -cf - --exclude='./build*' . | tar -xf - -C "$inside"
fi

# The README's quick start: its sh code blocks, one command each.
quick_start=$(awk '/^## /{section = $0} section == "## Quick start" && /^```/{block = !block; next}
    section == "## Quick start" && block' README.md)
(($(wc -l <<<"$quick_start") == 2)) || { printf 'README'"'"'s quick start: not two one-line commands:\n%s\n' "$quick_start" >&2; exit 1; }
build_command=$(sed -n 1p <<<"$quick_start")
test_command=$(sed -n 2p <<<"$quick_start")

printf '\n=== Debian %s, as root: the README'"'"'s first command (build, convert the sample)\n' "$(cat "$chroot_dir/etc/debian_version")"
start=$SECONDS
status=0
in_chroot sh -c "cd $clone && $build_command" | tee "$work/quick-start" || status=$?
echo
[[ $status == 1 && $(tail -n 1 "$work/quick-start") == "End Of NMEA File reached" ]] ||
    { echo "the first command ended with $status, not with exit status 1 and End Of NMEA File reached" >&2; exit 1; }

printf '\n=== the README'"'"'s second command (the whole test suite)\n'
in_chroot sh -c "cd $clone && $test_command"

# The probe decides what the differential tests hold against the host: on
# Debian 13 it must find a sscanf that reads NAN(...) as the standard does.
probe() { "$@" --gtest_filter=NotANumber.HostSscanfProbe --gtest_brief=1 | grep -v '^\['; }
if [[ -x $native/tests/nmeaclock_tests ]]; then
    printf '\n=== the sscanf probe, Debian 12\n'
    probe "$native/tests/nmeaclock_tests"
fi
printf '\n=== the sscanf probe, Debian 13\n'
probe in_chroot "$clone/build/tests/nmeaclock_tests" | tee "$work/probe"
grep -qF "sscanf reads NAN(...) as the standard does" "$work/probe" ||
    { echo "Debian 13's sscanf was expected to read NAN(...) as the standard does" >&2; exit 1; }

printf '\n=== tables on Debian 12 and Debian 13\n'
[[ -f $native/CMakeCache.txt ]] || cmake -S . -B "$native" -DNMEACLOCK_TESTS=OFF >/dev/null
cmake --build "$native" -j2 --target nmeaclock >/dev/null
"${CXX:-g++}" -O2 -std=c++20 -I tests -o "$work/generate_log" bench/generate_log.cpp
"$work/generate_log" "$lines" "$work/generated.log"
"${CXX:-g++}" -O2 -std=c++20 -o "$work/generate_odd_log" "$here/generate_odd_log.cpp"
"$work/generate_odd_log" "$work/odd.log"
"${CXX:-g++}" -O2 -std=c++20 -o "$work/generate_long_nan_log" "$here/generate_long_nan_log.cpp"
"$work/generate_long_nan_log" "$work/long-nan.log"
logs=(examples/sample.log "$work/generated.log" "$work/odd.log" "$work/long-nan.log")
if [[ -z $real_logs ]]; then
    echo "no real receivers' logs compared: NMEACLOCK_REAL_LOGS is not set"
elif [[ -d $real_logs ]]; then
    shopt -s nullglob
    logs+=("$real_logs"/*.log)
    shopt -u nullglob
else
    echo "NMEACLOCK_REAL_LOGS=$real_logs is no folder" >&2
    exit 1
fi

# Runs the tool on a copy of LOG in FOLDER, on the host or inside the chroot
# when FOLDER is in it; leaves the table and the output there.
convert() {
    local log=$1 folder=$2 status=0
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
convert_and_check() {
    convert "$@"
    "$inside/table_by_sscanf" "$1" "$work/by-sscanf"
    cmp "$work/by-sscanf" "$2/log.zdapc" || { echo "table differs from glibc 2.41's sscanf: $1" >&2; exit 1; }
}
source tests/compare_tables.sh
compare_tables convert_and_check "$work/debian12" convert "$inside/debian13" "${logs[@]}"
echo "and every table as glibc 2.41's sscanf reads each whole line"

printf '\n=== sscanf of glibc 2.36 and 2.41 on odd numbers\n'
in_chroot g++ -O1 -std=c++20 -static -o "$clone/sscanf_probe" "$clone/$here/sscanf_probe.cpp"
"$inside/sscanf_probe" >"$work/probe-static"
"${CXX:-g++}" -O1 -std=c++20 -o "$work/sscanf_probe" "$here/sscanf_probe.cpp"
"$work/sscanf_probe" >"$work/probe-native"
paste -d '\n' "$work/probe-native" "$work/probe-static" | paste - - | awk -F '\t' '$1 != $2' >"$work/probe-differences"
echo "$(wc -l <"$work/probe-native") texts, $(wc -l <"$work/probe-differences") read apart"
if grep -vi 'nan(' "$work/probe-differences" >"$work/other-differences"; then
    head -n 5 "$work/other-differences" >&2
    echo "the C libraries read $(wc -l <"$work/other-differences") texts apart that hold no nan(:" \
        "a difference the parser does not settle" >&2
    exit 1
fi
echo "Debian 13: passed in $((SECONDS - start)) s"
