# Writes a table as nmeaclock makes it from two clocks of known offset and
# drift: a receiver sending one sentence every `step` seconds from
# `start_sod` on, and a PC stamping each one after a jittered latency.
#
#   awk -v rows=3600 -v offset_ms=180 -v drift_ppm=45 -f make_table.awk
#
# `rows` table lines in all. offset_ms is the PC clock minus UTC at the
# first row, latency included; jitter_ms the standard deviation of the
# latency; one sentence in `slow_every` is stamped 20 to 200 ms late (a busy
# PC). Rows that no clock comparison should use: a GSV line read as a time
# after one sentence in `stray_every`, a receiver second off by one in
# `glitch_every`, and a cut-off last line: `cut` = "time" (its seconds cut
# to the first digit) or "number" (its leading number cut to five digits);
# with `cut_first` the log starts in the middle of a line, which nmeaclock
# turns into a row of zeros.
# Standard error gets how many rows of each kind were written.
BEGIN {
    if (rows == "") rows = 3600
    if (step == "") step = 1
    if (start_sod == "") start_sod = 50531
    if (jitter_ms == "") jitter_ms = 2
    if (seed == "") seed = 1
    srand(seed)
    day = 86400
    # A UTC midnight in Unix time, as a PC clock counts it.
    midnight = 1797292800
    written = outliers = slow = 0
    last = cut == "" ? rows : rows - 1
    if (cut_first) {
        printf "%12.3f %12.3f\n", 0, 0
        written++
        outliers++
    }
    for (i = 0; written < last; i++) {
        utc = start_sod + i * step
        # Three uniforms make a bell of standard deviation jitter_ms.
        latency = jitter_ms * (rand() + rand() + rand() - 1.5) * 2
        if (slow_every && i % slow_every == slow_every - 1) { latency += 20 + 180 * rand(); slow++ }
        pc = midnight + utc + (offset_ms + drift_ppm * 1e-3 * i * step + latency) / 1000
        sod = utc % day
        if (glitch_every && i % glitch_every == glitch_every - 1) { sod = (sod + 1) % day; outliers++ }
        printf "%12.3f %12.3f\n", pc, sod
        written++
        if (stray_every && i % stray_every == stray_every - 1 && written < last) {
            printf "%12.3f %12.3f\n", pc + 0.04, 3 * 3600 + 1 * 60 + 11
            written++
            outliers++
        }
    }
    if (cut == "time") {
        sod = (sod + step) % day
        seconds = sod % 60
        printf "%12.3f %12.3f\n", pc + step, sod - seconds + int(seconds / 10)
        if (seconds >= 10) outliers++
    } else if (cut == "number") {
        printf "%12.3f %12.3f\n", int(pc / 1e5), sod
        outliers++
    }
    printf "outliers=%d slow=%d\n", outliers, slow > "/dev/stderr"
}
