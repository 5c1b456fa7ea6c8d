#!/usr/bin/env bash
# Builds nmeaclock and the plain baseline in Release, makes a log of LINES
# lines (2,000,000 by default, about 120 MB), converts it with each in turn
# RUNS times (standard output to /dev/null), and prints the median times,
# their ratio, lines per second and nmeaclock's peak resident memory.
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

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNMEACLOCK_BENCH=ON -DNMEACLOCK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target nmeaclock generate_log baseline micro_benchmarks >/dev/null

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
peak=0
for ((run = 1; run <= runs; run++)); do
    read -r micros kib < <(timed "$build/nmeaclock" "$work/bench.log")
    echo "$micros" >>"$work/nmeaclock.times"
    ((kib > peak)) && peak=$kib
    read -r micros _ < <(timed "$build/bench/baseline" "$work/bench.log" "$work/baseline.zdapc")
    echo "$micros" >>"$work/baseline.times"
done

table_lines=$(wc -l <"$work/bench.zdapc")
[[ $table_lines == "$lines" ]] || { echo "nmeaclock wrote $table_lines table lines for $lines log lines" >&2; exit 1; }

fast=$(median <"$work/nmeaclock.times")
slow=$(median <"$work/baseline.times")
awk -v fast="$fast" -v slow="$slow" -v lines="$lines" -v peak="$peak" -v runs="$runs" 'BEGIN {
    printf "nmeaclock: median %.3f s of %d runs\n", fast / 1e6, runs
    printf "baseline: median %.3f s of %d runs\n", slow / 1e6, runs
    printf "speed-up: %.1fx\n", slow / fast
    printf "nmeaclock: %.1f million lines/s, peak resident memory %.1f MiB\n", lines / (fast / 1e6) / 1e6, peak / 1024
}'
