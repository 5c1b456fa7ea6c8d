# Draws a table made by nmeaclock: the receiver's UTC time of day against the
# leading number, and the offset between the two clocks (leading number
# minus seconds of day, modulo a day), so that the clock drift and the
# logging latency of a PC timestamp show at a glance.
#
#   gnuplot -e "table='run.zdapc'; output='run.png'" examples/plot_table.gp
#
# Lines whose offset is more than `maxoffset` seconds (default 60) are left
# out: they come from sentences whose first field is not a time, such as GSV.

if (!exists("table")) table = "examples/sample.zdapc"
if (!exists("output")) output = "nmeaclock-table.png"
if (!exists("maxoffset")) maxoffset = 60

day = 86400.0
stats table using 1 nooutput
start = STATS_min

# Offset into (-day/2, day/2]: a PC clock a little behind reads negative.
wrapped(x) = x - day * floor(x / day)
offset(pc, sod) = wrapped(pc - sod) > day / 2 ? wrapped(pc - sod) - day : wrapped(pc - sod)
kept(pc, sod, y) = abs(offset(pc, sod)) <= maxoffset ? y : NaN

set terminal pngcairo size 900,720 font "sans,10"
set output output
set grid
set key top left
set multiplot layout 2,1 title sprintf("nmeaclock table %s", table)

set xlabel sprintf("leading number - %.3f  [s]", start)
set ylabel "UTC time of day  [s]"
set format y "%.0f"
plot table using ($1 - start):(kept($1, $2, $2)) with points pt 7 ps 0.5 lc rgb "#1f77b4" title "seconds of day"

set ylabel "leading number - seconds of day, modulo a day  [s]"
set format y "%.3f"
plot table using ($1 - start):(kept($1, $2, offset($1, $2))) with points pt 7 ps 0.5 lc rgb "#d62728" title "clock offset"

unset multiplot
