# Compares the two clocks in a table made by nmeaclock: how far apart they
# are, how fast they drift apart, and how much the logging latency jitters.
#
#   gnuplot -e "table='run.zdapc'; output='run.png'" plot_table.gp
#
# Draws the clock offset (leading number minus the receiver's UTC, modulo a
# day) in ms against elapsed time with the clock fit, and a histogram of
# what the fit leaves over. Prints one line to standard output:
#
#   drift_ppm=<v> offset_ms=<v> spread_ms=<v> rows=<n> set_aside=<n>
#
# The figures are nmeaclock-report's (one definition of them in the
# project): the script runs `nmeaclock-report --figures` on the table and
# draws what it says. `report` names the program if it is not on the PATH.
# The fit runs through the first row of each UTC second: its slope is the
# drift (positive: the PC clock runs fast), its value at the first row kept
# the offset, the interquartile range of its residuals the spread. rows:
# the table's rows; set_aside: those that do not enter the fit, drawn grey
# (later rows of a second, and first rows more than 3 interquartile ranges
# from the median residual: a cut-off last line, a sentence whose first
# field is not a time, a PC that stamped a line late).
if (!exists("table")) table = "examples/sample.zdapc"
if (!exists("output")) output = "nmeaclock-table.png"
if (!exists("report")) report = "nmeaclock-report"

# Ten times faster on large tables: no signal handler is set up around each
# expression evaluated per row (floating point exceptions are masked anyway).
set datafile nofpe_trap

day = 86400.0

# A word for sh whatever the name holds: in single quotes, each ' closed,
# escaped and reopened.
quote_rest(s) = strstrt(s, "'") == 0 ? s : s[1:strstrt(s, "'") - 1] . "'\\''" . quote_rest(s[strstrt(s, "'") + 1:])
shell_word(s) = "'" . quote_rest(s) . "'"

figures = system(shell_word(report) . " --figures -- " . shell_word(table))
if (GPVAL_SYSTEM_ERRNO != 0 || strstrt(figures, "drift_ppm=") != 1) {
    set print
    print sprintf("plot_table.gp: no figures for %s from %s --figures (exit status %d); the script needs " . \
        "nmeaclock-report: install it, or name it with -e \"report='/path/to/nmeaclock-report'\"", \
        table, report, GPVAL_SYSTEM_ERRNO)
    exit status 1
}
# name=value words; the numbers have no exponent.
padded = " " . figures . " "
figure_at(name) = strstrt(padded, " " . name . "=")
figure_text(name) = figure_at(name) == 0 ? "" : word(padded[figure_at(name) + 1:], 1)[strlen(name) + 2:]
figure(name) = real(figure_text(name))
rows = int(figure("lines"))
if (figure_text("drift_ppm") eq "none") {
    set print
    print sprintf("plot_table.gp: %s has fewer than 3 seconds with a time of day to draw a line through", table)
    exit status 1
}
drift_ppm = figure("drift_ppm")
offset_ms = figure("offset_ms")
spread_ms = figure("spread_ms")
kept_rows = int(figure("rows")) - int(figure("set_aside"))
set_aside = rows - kept_rows

set print "-"
print sprintf("drift_ppm=%.3f offset_ms=%.3f spread_ms=%.3f rows=%d set_aside=%d", drift_ppm, offset_ms, spread_ms, rows, set_aside)
set print

first_pc = figure("origin_pc")
slope = figure("slope_ms_per_s")
fence_centre = figure("fence_centre_ms")
fence_ms = figure("fence_ms")
r_q1 = figure("q1_ms")
r_q3 = figure("q3_ms")
r_min = figure("residual_min_ms")
r_max = figure("residual_max_ms")
kept_from = figure("first_pc")
kept_to = figure("last_pc")
# A stretch between two steps of the clock has its own intercept.
segments = int(figure("segments"))
array start_pc[segments]
array intercept_ms[segments]
do for [s = 1:segments] {
    start_pc[s] = s == 1 ? -1.0e300 : figure(sprintf("start_pc_%d", s))
    intercept_ms[s] = figure(sprintf("intercept_ms_%d", s))
}
segment(pc, s) = s < segments && pc >= start_pc[s + 1] ? segment(pc, s + 1) : s
line_ms(pc) = intercept_ms[segment(pc, 1)] + slope * (pc - first_pc)

# Into half a day either side of the fit: midnight on either clock makes no
# jump, and a PC clock a little behind reads negative.
wrap(v, centre) = v - day * floor((v - centre) / day + 0.5)
offset_of(pc, sod) = 1000 * wrap(pc - sod, line_ms(pc) / 1000)
residual(pc, sod) = offset_of(pc, sod) - line_ms(pc)
# The report fits the first row of each second; in a table in the log's
# order that is the row whose second differs from the row before.
previous_second = NaN
first_of_second(sod) = (is_first = column(0) == 0 || floor(sod) != previous_second, previous_second = floor(sod), is_first)
kept(pc, sod) = first_of_second(sod) && abs(residual(pc, sod) - fence_centre) <= fence_ms

# Elapsed time in a unit that keeps the tick labels short.
span = kept_to - first_pc
unit = span <= 300 ? 1 : span <= 5 * 3600 ? 60 : span <= 3 * day ? 3600 : day
unit_name = unit == 1 ? "s" : unit == 60 ? "min" : unit == 3600 ? "h" : "days"
elapsed(pc) = (pc - first_pc) / unit

# The axes hold the rows kept; rows set aside beyond them sit on the
# border, as triangles.
e_lo = elapsed(kept_from)
e_hi = elapsed(kept_to)
e_pad = e_hi > e_lo ? 0.02 * (e_hi - e_lo) : 1
e_lo = e_lo - e_pad
e_hi = e_hi + e_pad
# The fit's lowest and highest, at the ends of its stretches.
line_lo = 1.0e300
line_hi = -1.0e300
do for [s = 1:segments] {
    from = s == 1 || start_pc[s] < kept_from ? kept_from : start_pc[s]
    to = s == segments || start_pc[s + 1] > kept_to ? kept_to : start_pc[s + 1]
    do for [at in "0 1"] {
        value = intercept_ms[s] + slope * ((at eq "0" ? from : to) - first_pc)
        line_lo = value < line_lo ? value : line_lo
        line_hi = value > line_hi ? value : line_hi
    }
}
o_pad = 0.08 * (line_hi + r_max - line_lo - r_min) > 1 ? 0.08 * (line_hi + r_max - line_lo - r_min) : 1
# An offset of many seconds that varies by a few (a PC clock set to another
# zone) is shown from a whole number of seconds, so that ms stay readable.
base_s = abs(offset_ms) >= 10000 && line_hi + r_max - line_lo - r_min < 10000 ? floor(offset_ms / 1000 + 0.5) : 0
base_text = base_s == 0 ? "" : sprintf(" - %d s", base_s)
o_lo = line_lo + r_min - o_pad - 1000 * base_s
o_hi = line_hi + r_max + o_pad - 1000 * base_s
shown(pc, sod) = offset_of(pc, sod) - 1000 * base_s
clamp(v, lo, hi) = v < lo ? lo : v > hi ? hi : v
aside_type(o) = o < o_lo ? 11 : o > o_hi ? 9 : 7

kept_colour = "#1f77b4"
muted = "#b0b0b0"
fit_colour = "#d62728"
# Past some 50,000 points a band is solid: drawing every row only costs time.
thin = kept_rows > 50000 ? ceil(kept_rows / 50000.0) : 1
kept_size = kept_rows > 20000 ? 0.2 : kept_rows > 2000 ? 0.35 : kept_rows > 200 ? 0.6 : 1

# The name without its folders, and not too long for the title.
name = table
while (strstrt(name, "/") > 0) { name = name[strstrt(name, "/") + 1:] }
name = strlen(name) > 40 ? name[1:37] . "..." : name

set terminal pngcairo noenhanced size 1000,800 font "sans,10"
set output output
set multiplot title sprintf("%s:   drift %+.2f ppm,   offset %+.1f ms,   spread %.1f ms", \
    name, drift_ppm, offset_ms, spread_ms) font "sans,14"

set origin 0, 0.40
set size 1, 0.56
set lmargin 12
set rmargin 4
set grid
set key outside top center horizontal samplen 1.5 width 2
set xlabel sprintf("time since the first row  [%s]", unit_name)
set ylabel sprintf("clock offset: PC clock - receiver UTC%s  [ms]", base_text)
set xrange [e_lo:e_hi]
set yrange [o_lo:o_hi]
set format y "%g"
plot table using (kept($1, $2) ? NaN : clamp(elapsed($1), e_lo, e_hi)):(clamp(shown($1, $2), o_lo, o_hi)) \
         :(aside_type(shown($1, $2)) == 7 ? kept_size : 1.1):(aside_type(shown($1, $2))) \
         with points ps variable pt variable lc rgb muted notitle, \
     table using (kept($1, $2) && int($0) % thin == 0 ? elapsed($1) : NaN):(shown($1, $2)) \
         with points pt 7 ps kept_size lc rgb kept_colour notitle, \
     keyentry with points pt 7 ps 1 lc rgb kept_colour \
         title sprintf(thin == 1 ? "%d rows kept" : "%d kept (1 in %d drawn)", kept_rows, thin), \
     keyentry with points pt 7 ps 1 lc rgb muted title sprintf("%d set aside", set_aside), \
     [e_lo:e_hi] line_ms(first_pc + x * unit) - 1000 * base_s with lines lw 1.5 lc rgb fit_colour \
         title sprintf("fit: %+.1f ms, %+.2f ppm", offset_ms, drift_ppm)

# What the fit leaves over: the logging latency around its mean, and its
# jitter. Bins of whole ms, since the table holds no finer detail.
h_pad = 0.3 * (r_max - r_min) > 2 ? 0.3 * (r_max - r_min) : 2
h_lo = r_min - h_pad
h_hi = r_max + h_pad
# Freedman and Diaconis' width, at most 100 bins across.
bin_ms = ceil(2 * spread_ms / kept_rows ** (1.0 / 3))
bin_ms = bin_ms < 1 ? 1 : bin_ms
bin_ms = (h_hi - h_lo) / bin_ms > 100 ? ceil((h_hi - h_lo) / 100) : bin_ms
bin(r) = bin_ms * floor(r / bin_ms + 0.5)
# One pass counts both kinds of rows: those set aside are moved far right.
# No NaN here, it would split the counts into pieces: rows beyond the axis
# weigh nothing instead.
aside_shift = 4 * ((abs(h_lo) > abs(h_hi) ? abs(h_lo) : abs(h_hi)) + bin_ms) + 1000
aside_shift = floor(aside_shift)
beyond = 0
counted(r) = r >= h_lo && r <= h_hi
set format x "%.1f"
set table $histogram
plot table using (kept($1, $2) ? bin(residual($1, $2)) : aside_shift + bin(clamp(residual($1, $2), h_lo, h_hi))) \
    :(counted(residual($1, $2)) ? 1 : (beyond = beyond + 1, 0)) smooth frequency
unset table
set format x "%g"

set origin 0, 0
set size 1, 0.40
set xrange [h_lo:h_hi]
set yrange [0:*]
set xlabel sprintf("residual after removing the fit  [ms]   (bins of %d ms)", bin_ms)
set ylabel "rows"
set style fill solid 0.85 noborder
set boxwidth bin_ms * 0.9
set arrow 1 from r_q1, graph 0 to r_q1, graph 1 nohead dt 2 lc rgb "#444444" front
set arrow 2 from r_q3, graph 0 to r_q3, graph 1 nohead dt 2 lc rgb "#444444" front
set offsets 0, 0, graph 0.08, 0
plot $histogram using ($1 < aside_shift / 2 ? $1 : NaN):2 with boxes lc rgb kept_colour \
         title sprintf("rows kept; dashed: quartiles, %.1f ms apart", spread_ms), \
     $histogram using ($1 > aside_shift / 2 ? $1 - aside_shift : NaN):2 with boxes lc rgb muted \
         title sprintf("set aside, %d of them beyond the axis", beyond)
unset multiplot
