#!/usr/bin/env bash
# Builds nmeaclock, the plain baseline and the I/O floor in Release, makes a
# log of LINES lines (2,000,000 by default, about 120 MB), and converts it
# with the three in turn, RUNS times (standard output to /dev/null). Prints
# the median times, nmeaclock's speed-up over the baseline and its time as a
# multiple of the floor's (each the median of the runs' own ratios, so that
# a machine whose speed drifts between runs still compares like with like),
# lines per second and nmeaclock's peak resident memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
lines=${LINES:-2000000}
runs=${RUNS:-5}

# Installs nothing itself: says which Debian packages are missing.
missing=()
[[ -x /usr/bin/time ]] || missing+=(time)
dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed" || missing+=(libbenchmark-dev)
if ((${#missing[@]} > 0)); then
    echo "bench/run.sh needs the Debian packages ${missing[*]}: apt-get install ${missing[*]}" >&2
    exit 1
fi

# An existing Release build (BUILD=build) gains the benchmarks and keeps the
# rest of its configuration.
if [[ -f $build/CMakeCache.txt ]]; then
    grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
        { echo "bench/run.sh: $build is not a Release build" >&2; exit 1; }
    cmake -S "$root" -B "$build" -DNMEACLOCK_BENCH=ON >/dev/null
else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNMEACLOCK_BENCH=ON -DNMEACLOCK_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target nmeaclock generate_log baseline io_floor micro_benchmarks >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/generate_log" "$lines" "$work/bench.log"
echo "log: $lines lines, $(($(stat -c %s "$work/bench.log") / 1000000)) MB"

# Prints "SECONDS PEAK_KIB" for one run of the command.
timed() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null || true
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(tail -n 1 "$work/peak")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/nmeaclock.times"
: >"$work/baseline.times"
: >"$work/floor.times"
: >"$work/ratios"
peak=0
for ((run = 1; run <= runs; run++)); do
    read -r tool kib < <(timed "$build/nmeaclock" "$work/bench.log")
    ((kib > peak)) && peak=$kib
    read -r plain _ < <(timed "$build/bench/baseline" "$work/bench.log" "$work/baseline.zdapc")
    read -r floor _ < <(timed "$build/bench/io_floor" "$work/bench.log" "$work/floor.zdapc")
    echo "$tool" >>"$work/nmeaclock.times"
    echo "$plain" >>"$work/baseline.times"
    echo "$floor" >>"$work/floor.times"
    echo "$tool $plain $floor" >>"$work/ratios"
done

table_lines=$(wc -l <"$work/bench.zdapc")
[[ $table_lines == "$lines" ]] || { echo "nmeaclock wrote $table_lines table lines for $lines log lines" >&2; exit 1; }

fast=$(median <"$work/nmeaclock.times")
slow=$(median <"$work/baseline.times")
floor=$(median <"$work/floor.times")
speedup=$(awk '{ print $2 / $1 }' "$work/ratios" | median)
overFloor=$(awk '{ print $1 / $3 }' "$work/ratios" | median)
awk -v fast="$fast" -v slow="$slow" -v floor="$floor" -v speedup="$speedup" -v overFloor="$overFloor" \
    -v lines="$lines" -v peak="$peak" -v runs="$runs" 'BEGIN {
    printf "nmeaclock: median %.3f s of %d runs\n", fast / 1e6, runs
    printf "baseline: median %.3f s of %d runs\n", slow / 1e6, runs
    printf "I/O floor: median %.3f s of %d runs\n", floor / 1e6, runs
    printf "speed-up over the baseline: %.1fx (median of the paired ratios)\n", speedup
    printf "nmeaclock over the I/O floor: %.2fx (median of the paired ratios)\n", overFloor
    printf "nmeaclock: %.1f million lines/s, peak resident memory %.1f MiB\n", lines / (fast / 1e6) / 1e6, peak / 1024
}'
