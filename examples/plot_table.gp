# Compares the two clocks in a table made by nmeaclock: how far apart they
# are, how fast they drift apart, and how much the logging latency jitters.
#
#   gnuplot -e "table='run.zdapc'; output='run.png'" plot_table.gp
#
# Draws the clock offset (leading number minus the receiver's UTC, modulo a
# day) in ms against elapsed time with a straight-line fit, and a histogram
# of what the fit leaves over. Prints one line to standard output:
#
#   drift_ppm=<v> offset_ms=<v> spread_ms=<v> rows=<n> set_aside=<n>
#
# drift: slope of the fit (positive: the PC clock runs fast); offset: the
# fit at the first row; spread: interquartile range of the residuals.
# Rows whose residual lies more than `fence` (default 3) interquartile
# ranges from the median residual are set aside: they do not enter the fit
# and are drawn grey. A cut-off last line, a sentence whose first field is
# not a time (GSV) or a PC that stamped a line late lands there.

if (!exists("table")) table = "examples/sample.zdapc"
if (!exists("output")) output = "nmeaclock-table.png"
if (!exists("fence")) fence = 3

# Ten times faster on large tables: no signal handler is set up around each
# expression evaluated per row (floating point exceptions are masked anyway).
set datafile nofpe_trap

day = 86400.0
# Both columns have three decimals: a spread below that means nothing, and
# a zero spread must not set aside every row.
resolution_ms = 1.0

# Into [centre - day/2, centre + day/2): a PC clock a little behind reads
# negative, and midnight on either clock makes no jump.
wrap(v, centre) = v - day * floor((v - centre) / day + 0.5)

stats table using 1:(wrap($1 - $2, 0)) nooutput
if (!exists("STATS_records") || STATS_records < 3) {
    set print
    print sprintf("plot_table.gp: %s has fewer than 3 rows to draw a line through", table)
    exit status 1
}
rows = STATS_records + STATS_invalid
# Centred coordinates keep the sums of the fit exact: x in s around the
# median leading number, y in ms around the median offset.
t_centre = STATS_median_x
y_centre = STATS_median_y
x_q1 = STATS_lo_quartile_x - t_centre
x_q3 = STATS_up_quartile_x - t_centre
x(pc) = pc - t_centre
y(pc, sod) = 1000 * (wrap(pc - sod, y_centre) - y_centre)

# A first line that no outlier can move, however large the drift: through
# the median offsets of the first and the last quarter of the rows, taken
# twice, the second time from the first line so that the drift within a
# quarter no longer counts. One pass finds both medians: the first quarter
# is shifted far down and the last far up, so that the lower and upper
# quartiles of the two together are their medians.
far = 1e12
quarter(pc) = x(pc) <= x_q1 ? -far : x(pc) >= x_q3 ? far : NaN
slope = 0
intercept = 0
residual(pc, sod) = y(pc, sod) - (slope * x(pc) + intercept)
do for [step = 1:2] {
    stats table using (x($1) + quarter($1)):(residual($1, $2) + quarter($1)) nooutput
    x1 = STATS_lo_quartile_x + far
    r1 = STATS_lo_quartile_y + far
    x3 = STATS_up_quartile_x - far
    r3 = STATS_up_quartile_y - far
    correction = x3 > x1 ? (r3 - r1) / (x3 - x1) : 0
    slope = slope + correction
    intercept = intercept + r1 - correction * x1
}

# Set aside what lies far from that line and fit the rest by least squares;
# then once more from the fitted line, which outliers no longer tilt.
do for [round = 1:2] {
    stats table using (residual($1, $2)) nooutput
    aside_slope = slope
    aside_intercept = intercept
    aside_median = STATS_median
    iqr = STATS_up_quartile - STATS_lo_quartile
    aside_fence = fence * (iqr > resolution_ms ? iqr : resolution_ms)
    kept(pc, sod) = abs(y(pc, sod) - (aside_slope * x(pc) + aside_intercept) - aside_median) <= aside_fence
    stats table using (kept($1, $2) ? x($1) : NaN):(kept($1, $2) ? y($1, $2) : NaN) nooutput
    if (STATS_records >= 2 && STATS_max_x > STATS_min_x) {
        slope = STATS_slope
        intercept = STATS_intercept
    }
}
line(xc) = slope * xc + intercept

first_pc = NaN
stats table using (kept($1, $2) ? (first_pc != first_pc ? (first_pc = $1) : 0, x($1)) : NaN):(kept($1, $2) ? residual($1, $2) : NaN) nooutput
kept_rows = STATS_records
x_min = STATS_min_x
x_max = STATS_max_x
r_min = STATS_min_y
r_max = STATS_max_y
r_q1 = STATS_lo_quartile_y
r_q3 = STATS_up_quartile_y
spread_ms = r_q3 - r_q1
# The slope is per second of the PC clock; the drift is per true second
# (the two differ by the drift squared; a table of unrelated clocks can
# have a slope of 1).
drift_ppm = abs(slope / 1000) < 0.5 ? 1e6 * (slope / 1000) / (1 - slope / 1000) : 1e6 * slope / 1000
offset_ms = 1000 * y_centre + line(x(first_pc))
set_aside = rows - kept_rows

set print "-"
print sprintf("drift_ppm=%.3f offset_ms=%.3f spread_ms=%.3f rows=%d set_aside=%d", drift_ppm, offset_ms, spread_ms, rows, set_aside)
set print

# Elapsed time in a unit that keeps the tick labels short.
span = x_max - x(first_pc)
unit = span <= 300 ? 1 : span <= 5 * 3600 ? 60 : span <= 3 * day ? 3600 : day
unit_name = unit == 1 ? "s" : unit == 60 ? "min" : unit == 3600 ? "h" : "days"
elapsed(pc) = (pc - first_pc) / unit

# The axes hold the rows kept; rows set aside beyond them sit on the
# border, as triangles.
e_lo = elapsed(t_centre + x_min)
e_hi = elapsed(t_centre + x_max)
e_pad = e_hi > e_lo ? 0.02 * (e_hi - e_lo) : 1
e_lo = e_lo - e_pad
e_hi = e_hi + e_pad
line_lo = line(x_min) < line(x_max) ? line(x_min) : line(x_max)
line_hi = line(x_min) < line(x_max) ? line(x_max) : line(x_min)
o_pad = 0.08 * (line_hi + r_max - line_lo - r_min) > 1 ? 0.08 * (line_hi + r_max - line_lo - r_min) : 1
# An offset of many seconds that varies by a few (a PC clock set to another
# zone) is shown from a whole number of seconds, so that ms stay readable.
base_s = abs(y_centre) >= 10 && line_hi + r_max - line_lo - r_min < 10000 ? floor(y_centre + 0.5) : 0
base_ms = 1000 * (y_centre - base_s)
base_text = base_s == 0 ? "" : sprintf(" - %d s", base_s)
o_lo = base_ms + line_lo + r_min - o_pad
o_hi = base_ms + line_hi + r_max + o_pad
shown(pc, sod) = base_ms + y(pc, sod)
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
     [e_lo:e_hi] base_ms + line(x(first_pc) + x * unit) with lines lw 1.5 lc rgb fit_colour \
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
