#!/usr/bin/env bash
# nmeaclock-report against nmeaclock on the same log: a day at 10 sentences
# a second (864,000 lines of bursts of eight sentence types, made by the
# tests' generate_truth_log), run in turn RUNS times; prints the median CPU
# seconds of each, their ratio (the report must stay within 4 times the
# converter) and the report's peak memory (under 64 MiB).
#   BUILD=build RUNS=5 bench/report_vs_converter.sh
set -euo pipefail
build=${BUILD:-build}
runs=${RUNS:-5}
seconds=${SECONDS_OF_LOG:-108000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/generate_truth_log" "$seconds" "$work/day.log"
echo "log: $(wc -l <"$work/day.log") lines, $(($(wc -c <"$work/day.log") / 1048576)) MiB"

cd "$work"
# CPU seconds (user + system) to the millisecond, by bash's `time`: the
# converter takes a few tens of ms, where time(1)'s 10 ms steps would
# decide the ratio. The converter's exit status is 1 on success.
TIMEFORMAT='%3U %3S'
for ((i = 0; i < runs; i++)); do
    { time "$OLDPWD/$build/nmeaclock" day.log >/dev/null; } 2>>converter.times || true
    { time /usr/bin/time -f %M -o report.peak "$OLDPWD/$build/nmeaclock-report" day.log >/dev/null; } 2>>report.times
    cat report.peak >>report.peaks
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
converter=$(awk '{ print $1 + $2 }' converter.times | median)
report=$(awk '{ print $1 + $2 }' report.times | median)
peak=$(sort -n report.peaks | tail -1)
awk -v c="$converter" -v r="$report" -v p="$peak" 'BEGIN {
    printf "converter %.3f s CPU, report %.3f s CPU (median of each), ratio %.2f; report peak %.1f MiB\n", c, r, (c > 0 ? r / c : 0), p / 1024
    exit !((c == 0 || r / c <= 4) && p / 1024 < 64)
}'
