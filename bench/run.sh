#!/usr/bin/env bash
# Builds nmeaclock, the plain baseline and the I/O floor in Release and
# converts two logs of LINES lines each (2,000,000 by default) with the three
# in turn, RUNS times, with standard output to /dev/null and through a pipe:
# - generated: bench/generate_log, mostly ZDA (about 120 MB, fixed seed);
# - real mix: the single logs of the folder REAL_LOGS (by default
#   NMEACLOCK_REAL_LOGS, the real receivers' logs the tests read)
#   concatenated and repeated to LINES lines, built in a temporary folder
#   and removed after; without such a folder, bench/generate_mix's
#   receiver-like mix (GSV, GSA, VTG, GLL, HDT, proprietary and binary
#   lines, lines without a number, CR, NUL).
# Prints for each log and output the median times, nmeaclock's speed-up over
# the baseline and its time and CPU time as multiples of the floor's (each
# the median of the runs' own ratios, so that a machine whose speed drifts
# between runs still compares like with like; on a busy machine the CPU
# time says more), lines per second and nmeaclock's peak resident memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
lines=${LINES:-2000000}
runs=${RUNS:-5}
real=${REAL_LOGS:-${NMEACLOCK_REAL_LOGS:-}}
outputs=${OUTPUTS:-null pipe}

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
cmake --build "$build" -j2 --target nmeaclock generate_log generate_mix baseline io_floor micro_benchmarks >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/nmeaclock-bench-XXXXXX") # no dot: the table is named at the first one
trap 'rm -rf "$work"' EXIT

"$build/bench/generate_log" "$lines" "$work/generated.log"
# Every single log, not the ready-made concatenation; a log without a final
# line feed joins the next one's first line, as `cat` gives it.
singles=()
if [[ -n $real && -d $real ]]; then
    while IFS= read -r -d '' log; do
        singles+=("$log")
    done < <(find "$real" -maxdepth 1 -name '*.log' ! -name 'all-concatenated.log' -print0 | LC_ALL=C sort -z)
fi
if ((${#singles[@]} > 0)); then
    mix_source="the ${#singles[@]} logs of $real, concatenated and repeated"
    mix_name="real mix"
    cat "${singles[@]}" >"$work/once.log"
    [[ -s $work/once.log ]] || { echo "the logs of $real are empty" >&2; exit 1; }
    # The loop ends when head has its lines and cat its SIGPIPE.
    while cat "$work/once.log"; do :; done | head -n "$lines" >"$work/mix.log" || true
    rm "$work/once.log"
else
    mix_source="bench/generate_mix ($([[ -n $real ]] && echo "no logs in $real" ||
        echo "no real logs: neither REAL_LOGS nor NMEACLOCK_REAL_LOGS is set"))"
    mix_name="generated mix"
    "$build/bench/generate_mix" "$lines" "$work/mix.log"
fi

# Prints "MICROSECONDS PEAK_KIB CPU_SECONDS" for one run of the command, its
# standard output to /dev/null or through a pipe to a reader that drops it.
# The CPU time (user + system) is bash's, to the millisecond: time(1)'s
# 10 ms steps are too coarse for the I/O floor.
TIMEFORMAT='%3U %3S'
timed() {
    local output=$1 start end
    shift
    start=$(date +%s%N)
    if [[ $output == pipe ]]; then
        { time /usr/bin/time -f %M -o "$work/peak" "$@" 2>&3 || true; } 3>&2 2>"$work/cpu" | cat >/dev/null
    else
        { time /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&3 || true; } 3>&2 2>"$work/cpu"
    fi
    end=$(date +%s%N)
    # The last line: time(1) puts a non-zero exit status on a line before it.
    echo "$(((end - start) / 1000)) $(tail -n 1 "$work/peak") $(awk '{ print $1 + $2 }' "$work/cpu")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench LOG_NAME OUTPUT: RUNS paired runs of the three on $work/LOG_NAME.log.
bench() {
    local name=$1 output=$2 log="$work/$1.log" peak=0 tool plain floor kib run toolCpu floorCpu
    : >"$work/times"
    for ((run = 1; run <= runs; run++)); do
        read -r tool kib toolCpu < <(timed "$output" "$build/nmeaclock" "$log")
        ((kib > peak)) && peak=$kib
        read -r plain _ _ < <(timed "$output" "$build/bench/baseline" "$log" "$work/baseline.zdapc")
        read -r floor _ floorCpu < <(timed "$output" "$build/bench/io_floor" "$log" "$work/floor.zdapc")
        echo "$tool $plain $floor $toolCpu $floorCpu" >>"$work/times"
    done
    local table_lines
    table_lines=$(wc -l <"$work/$name.zdapc")
    [[ $table_lines == "$lines" ]] || { echo "nmeaclock wrote $table_lines table lines for $lines log lines" >&2; exit 1; }
    awk -v runs="$runs" -v lines="$lines" -v peak="$peak" \
        -v fast="$(awk '{ print $1 }' "$work/times" | median)" \
        -v slow="$(awk '{ print $2 }' "$work/times" | median)" \
        -v floor="$(awk '{ print $3 }' "$work/times" | median)" \
        -v speedup="$(awk '{ print $2 / $1 }' "$work/times" | median)" \
        -v overFloor="$(awk '{ print $1 / $3 }' "$work/times" | median)" \
        -v cpuOverFloor="$(awk '{ print ($5 > 0 ? $4 / $5 : 0) }' "$work/times" | median)" \
        -v title="$([[ $name == mix ]] && echo "$mix_name" || echo "generated log"), standard output $([[ $output == pipe ]] && echo "a pipe" || echo "/dev/null")" 'BEGIN {
        printf "%s:\n", title
        printf "  nmeaclock %.3f s, baseline %.3f s, I/O floor %.3f s (medians of %d runs)\n", fast / 1e6, slow / 1e6, floor / 1e6, runs
        printf "  speed-up over the baseline: %.1fx; time over the I/O floor: %.2fx, CPU time: %.2fx (medians of the paired ratios)\n", speedup, overFloor, cpuOverFloor
        printf "  %.1f million lines/s, peak resident memory %.1f MiB\n", lines / (fast / 1e6) / 1e6, peak / 1024
    }'
}

echo "generated log: $lines lines, $(($(stat -c %s "$work/generated.log") / 1000000)) MB"
echo "$mix_name: $lines lines, $(($(stat -c %s "$work/mix.log") / 1000000)) MB, from $mix_source"
for log in generated mix; do
    for output in $outputs; do
        bench "$log" "$output"
    done
done
