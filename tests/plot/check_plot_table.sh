#!/usr/bin/env bash
# Runs examples/plot_table.gp on generated tables of known drift and offset
# and checks the line it prints, the rows it sets aside and the picture, and
# that its figures are nmeaclock-report's for the same table.
# PLOT_OUT=folder keeps the tables and pictures there, to look at them;
# REPORT=program names the report (default: the one built in build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script="$root/examples/plot_table.gp"
generator="$root/tests/plot/make_table.awk"
report=${REPORT:-$root/build/nmeaclock-report}
[[ -x $report ]] || { echo "no nmeaclock-report at $report: build it first, or set REPORT"; exit 1; }
work=${PLOT_OUT:-$(mktemp -d)}
mkdir -p "$work"
[[ -n ${PLOT_OUT:-} ]] || trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# name | true drift (ppm) | true offset (ms) | generator settings
cases=(
    "latency|45|180|rows=3600 jitter_ms=2 slow_every=50 stray_every=30 cut=time"
    "midnight|-12|35|rows=7200 start_sod=84600 jitter_ms=3 glitch_every=500 cut=number cut_first=1"
    "behind|3.5|-2350|rows=5000 step=2 jitter_ms=1 stray_every=20 slow_every=40 cut=time"
    "ten-rows|20|50|rows=10 step=1800 jitter_ms=0.5 cut=time"
    "steep-drift|-400|800|rows=20000 jitter_ms=1 stray_every=7 slow_every=13 glitch_every=101 cut=time"
    "other-zone|8|3600120|rows=3000 step=5 jitter_ms=2 stray_every=25 cut=number"
    "no-jitter|0|250|rows=600 jitter_ms=0 stray_every=60"
    "long|45|120|rows=1000000 jitter_ms=3 slow_every=97 stray_every=30 glitch_every=5003 cut=time"
)

within() { awk -v a="$1" -v b="$2" -v tolerance="$3" 'BEGIN { d = a - b; exit !(d <= tolerance && -d <= tolerance) }'; }

for entry in "${cases[@]}"; do
    IFS='|' read -r name drift offset settings <<<"$entry"
    table="$work/$name.zdapc"
    picture="$work/$name.png"
    awk_settings=()
    for setting in $settings; do awk_settings+=(-v "$setting"); done
    counts=$(awk -v drift_ppm="$drift" -v offset_ms="$offset" "${awk_settings[@]}" -f "$generator" 2>&1 >"$table")
    outliers=$(sed -n 's/.*outliers=\([0-9]*\).*/\1/p' <<<"$counts")
    slow=$(sed -n 's/.*slow=\([0-9]*\).*/\1/p' <<<"$counts")
    rows=$(wc -l <"$table")
    rm -f "$picture"

    start=$(date +%s.%N)
    status=0
    gnuplot -e "table='$table'; output='$picture'; report='$report'" "$script" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    out=$(cat "$work/$name.out")
    echo "$name ($rows rows, ${seconds} s): $out"

    [[ $status -eq 0 ]] || fail "$name: exit status $status"
    [[ ! -s $work/$name.err ]] || fail "$name: standard error: $(head -c 500 "$work/$name.err")"
    pattern='^drift_ppm=(-?[0-9]+\.[0-9]+) offset_ms=(-?[0-9]+\.[0-9]+) spread_ms=([0-9]+\.[0-9]+) rows=([0-9]+) set_aside=([0-9]+)$'
    if [[ $(wc -l <"$work/$name.out") -ne 1 || ! $out =~ $pattern ]]; then
        fail "$name: standard output is not the one line expected"
        continue
    fi
    script_figures=("${BASH_REMATCH[@]}")
    # One definition: the report's figures for the same table.
    figures=$("$report" --figures "$table")
    value() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$figures"; }
    within "${BASH_REMATCH[1]}" "$(value drift_ppm)" 0.05 ||
        fail "$name: drift ${BASH_REMATCH[1]} ppm, the report says $(value drift_ppm)"
    within "${BASH_REMATCH[2]}" "$(value offset_ms)" 0.1 ||
        fail "$name: offset ${BASH_REMATCH[2]} ms, the report says $(value offset_ms)"
    within "${BASH_REMATCH[3]}" "$(value spread_ms)" 0.1 ||
        fail "$name: spread ${BASH_REMATCH[3]} ms, the report says $(value spread_ms)"
    [[ $(value lines) -eq ${BASH_REMATCH[4]} ]] || fail "$name: rows=${BASH_REMATCH[4]}, the report read $(value lines) lines"
    (( ${BASH_REMATCH[4]} - ${BASH_REMATCH[5]} == $(value rows) - $(value set_aside) )) ||
        fail "$name: ${BASH_REMATCH[4]} - ${BASH_REMATCH[5]} rows kept, the report keeps $(value rows) - $(value set_aside)"
    BASH_REMATCH=("${script_figures[@]}")
    within "${BASH_REMATCH[1]}" "$drift" 1 || fail "$name: drift ${BASH_REMATCH[1]} ppm, not within 1 ppm of $drift"
    within "${BASH_REMATCH[2]}" "$offset" 5 || fail "$name: offset ${BASH_REMATCH[2]} ms, not within 5 ms of $offset"
    [[ ${BASH_REMATCH[4]} -eq $rows ]] || fail "$name: rows=${BASH_REMATCH[4]}, the table has $rows"
    # Every planted outlier is set aside, and little else: the late stamps,
    # and the far tail of the jitter.
    set_aside=${BASH_REMATCH[5]}
    ((set_aside >= outliers)) || fail "$name: set_aside=$set_aside, but $outliers rows are outliers"
    ((set_aside <= outliers + slow + rows / 100 + 1)) ||
        fail "$name: set_aside=$set_aside, more than the $outliers outliers, $slow late rows and 1%"
    [[ $(head -c 8 "$picture" 2>/dev/null | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
        fail "$name: no PNG written"
    # A million rows take 10 to 20 s here, the report's part some 2 s.
    [[ $name != long ]] || within "$seconds" 0 60 || fail "$name: took $seconds s, over a minute"
done

# Too few rows for a line: a message on standard error, nothing on standard
# output, and a failing exit status.
printf '%12.3f %12.3f\n' 1797343331.199 50531.000 1797343332.182 50532.000 >"$work/two.zdapc"
status=0
gnuplot -e "table='$work/two.zdapc'; output='$work/two.png'; report='$report'" "$script" >"$work/two.out" 2>"$work/two.err" || status=$?
[[ $status -eq 1 && ! -s $work/two.out && -s $work/two.err ]] || fail "two rows: status $status, output '$(cat "$work/two.out")'"

# A table name the shell must not read: quotes, spaces, $() and backticks
# reach the report as they are (the mark file would betray a command run).
odd="$work/it's a \$(touch mark) \`touch mark\` 'quoted' \\ table.zdapc"
cp "$work/ten-rows.zdapc" "$odd"
status=0
# gnuplot writes a ' in a single-quoted string as ''.
(cd "$work" && gnuplot -e "table='${odd//\'/\'\'}'; output='odd.png'; report='$report'" "$script") \
    >"$work/odd.out" 2>"$work/odd.err" || status=$?
[[ $status -eq 0 && ! -e $work/mark && $(cat "$work/odd.out") == "$(cat "$work/ten-rows.out")" ]] ||
    fail "odd table name: status $status, output '$(cat "$work/odd.out")', $(cat "$work/odd.err")"
# A name that looks like an option is still a table.
cp "$work/ten-rows.zdapc" "$work/--json"
status=0
(cd "$work" && gnuplot -e "table='--json'; output='dash.png'; report='$report'" "$script") >"$work/dash.out" 2>&1 || status=$?
[[ $status -eq 0 && $(cat "$work/dash.out") == "$(cat "$work/ten-rows.out")" ]] || fail "table named --json: $(cat "$work/dash.out")"

# Without the report: a message naming it on standard error, status 1.
status=0
gnuplot -e "table='$work/ten-rows.zdapc'; output='$work/none.png'; report='$work/no-such-report'" "$script" \
    >"$work/none.out" 2>"$work/none.err" || status=$?
[[ $status -eq 1 && ! -s $work/none.out ]] && grep -q "nmeaclock-report" "$work/none.err" ||
    fail "no report: status $status, standard error '$(cat "$work/none.err")'"

if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "plot script: all checks passed"
