#!/usr/bin/env bash
# nmeaclock-report against nmeaclock on the same logs, made by the tests'
# generate_truth_log, each pair of runs in turn RUNS times. For each log it
# prints the median of the pairs' ratios of CPU time (report / converter)
# and the report's peak memory, and fails when a goal is missed:
#   day    a day, bursts of 10 sentences a second (864,000 lines): at most
#          2 times the converter's CPU time;
#   week   a week, bursts of 5 sentences a second: at most 3 times;
#   month  30 days, 1 sentence a second (2,592,000 epochs): at most 3
#          times, and under 64 MiB;
#   10hz   a week, 1 sentence ten times a second (6 million lines): under
#          160 MiB (its ratio is printed, with no goal).
#   BUILD=build RUNS=5 SHAPES='day week month 10hz' bench/report_vs_converter.sh
set -euo pipefail
build=$(realpath "${BUILD:-build}")
runs=${RUNS:-5}
shapes=${SHAPES:-day week month 10hz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# name, generator arguments, the ratio's goal (0: none), the peak's in MiB
# (0: none).
declare -A arguments=([day]="--sentences 10 86400" [week]="--sentences 5 604800" [month]="--sentences 1 2592000"
    [10hz]="--sentences 1 --hz 10 604800")
declare -A ratioGoal=([day]=2 [week]=3 [month]=3 [10hz]=0)
declare -A peakGoal=([day]=0 [week]=0 [month]=64 [10hz]=160)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

failed=0
for shape in $shapes; do
    # shellcheck disable=SC2086 # the arguments are words
    "$build/tests/generate_truth_log" ${arguments[$shape]} log
    echo "$shape: $(wc -l <log) lines, $(($(wc -c <log) / 1048576)) MiB"
    : >ratios
    : >peaks
    # CPU seconds (user + system) to the millisecond, by bash's `time`: the
    # converter takes a few tenths of a second, where time(1)'s 10 ms steps
    # would decide the ratio. The converter's exit status is 1 on success.
    TIMEFORMAT='%3U %3S'
    for ((i = 0; i < runs; i++)); do
        converter=$({ time "$build/nmeaclock" log >/dev/null; } 2>&1 || true)
        report=$({ time /usr/bin/time -f %M -o peak "$build/nmeaclock-report" log >/dev/null; } 2>&1)
        awk -v c="$converter" -v r="$report" 'BEGIN { split(c, a, " "); split(r, b, " ");
            if (a[1] + a[2] > 0) print (b[1] + b[2]) / (a[1] + a[2]) }' >>ratios
        cat peak >>peaks
    done
    ratio=$(median <ratios)
    peak=$(sort -n peaks | tail -1)
    awk -v shape="$shape" -v r="$ratio" -v p="$peak" -v rg="${ratioGoal[$shape]}" -v pg="${peakGoal[$shape]}" 'BEGIN {
        printf "%s: report / converter CPU time %.2f (median of the pairs; goal %s), report peak %.1f MiB (goal %s)\n",
            shape, r, (rg > 0 ? "at most " rg : "none"), p / 1024, (pg > 0 ? "under " pg " MiB" : "none")
        exit !((rg == 0 || r <= rg) && (pg == 0 || p / 1024 < pg))
    }' || failed=1
    rm -f log log.zdapc
done
exit "$failed"
