// Writes a PC-stamped NMEA log of known truth, with a fixed seed:
//   generate_truth_log SECONDS LOG [TRUTH]
// A receiver sends a burst every UTC second: $GPZDA, $GPGGA and $GPRMC
// (timed, each with its own latency and Gaussian jitter) and $GNGSA, three
// $GPGSV and a $GPGLL (untimed). The PC clock runs 12 ppm fast from 35 ms
// ahead. The log starts half an hour before a UTC midnight; at 30% of it
// the logger loses 120 s; at 60% the PC clock is stepped by +180 ms; at
// 80% the receiver slips: from then on it reports each second as the next.
// TRUTH gets the values the report should find, one `name value` a line.
#include "nmea_sentence.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr double kDriftPpm = 12.0;
constexpr double kOffsetMs = 35.0;
constexpr double kStepMs = 180.0;
constexpr long kGapSeconds = 120;

struct Sentence {
    const char* tag;   // without the $
    double latencyMs;  // after the second
    double jitterMs;   // standard deviation
    bool timed;
};

const Sentence kBurst[] = {
    {"GPZDA", 20.0, 2.0, true},   {"GPGGA", 45.0, 2.0, true},   {"GNGSA", 60.0, 2.0, false},
    {"GPGSV", 80.0, 2.0, false},  {"GPGSV", 100.0, 2.0, false}, {"GPGSV", 120.0, 2.0, false},
    {"GPGLL", 140.0, 2.0, false}, {"GPRMC", 250.0, 3.0, true},
};

std::string sentenceBody(const Sentence& s, long utc, int gsvIndex)
{
    const long ofDay = ((utc % 86400) + 86400) % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02ld%02ld%02ld.00", ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    // Days since 1970 to a civil date (Howard Hinnant's algorithm).
    const long z = (utc - ofDay) / 86400 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long day = doy - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[160];
    const std::string tag = s.tag;
    if (tag == "GPZDA") {
        std::snprintf(text, sizeof text, "GPZDA,%s,%02ld,%02ld,%04ld,00,00", time, day, month, year);
    } else if (tag == "GPGGA") {
        std::snprintf(text, sizeof text, "GPGGA,%s,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", time);
    } else if (tag == "GPRMC") {
        std::snprintf(text, sizeof text, "GPRMC,%s,A,4807.038,N,01131.000,E,022.4,084.4,%02ld%02ld%02ld,003.1,W",
                      time, day, month, year % 100);
    } else if (tag == "GNGSA") {
        std::snprintf(text, sizeof text, "GNGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    } else if (tag == "GPGSV") {
        std::snprintf(text, sizeof text, "GPGSV,3,%d,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00",
                      gsvIndex);
    } else {
        std::snprintf(text, sizeof text, "GPGLL,4916.45,N,12311.12,W,%s,A", time);
    }
    return withChecksum(text);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: generate_truth_log SECONDS LOG [TRUTH]\n");
        return 2;
    }
    const long seconds = std::strtol(argv[1], nullptr, 10);
    std::FILE* log = std::fopen(argv[2], "wb");
    if (log == nullptr || seconds < 100) {
        std::perror(argv[2]);
        return 1;
    }
    std::mt19937_64 random(19);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // 2026-12-15 23:30:00 UTC.
    const long start = 1797377400;
    const long gapAt = seconds * 3 / 10;
    const long stepAt = seconds * 6 / 10;
    const long slipAt = seconds * 8 / 10;
    long lines = 0;
    for (long i = 0; i < seconds; ++i) {
        if (i >= gapAt && i < gapAt + kGapSeconds) {
            continue;
        }
        const long utc = start + i;
        const long reported = i >= slipAt ? utc + 1 : utc;
        int gsv = 0;
        for (const Sentence& s : kBurst) {
            const double trueTime = static_cast<double>(utc) + s.latencyMs / 1000.0 + s.jitterMs / 1000.0 * gauss(random);
            const double pcMs = kOffsetMs + kDriftPpm * 1e-3 * (trueTime - static_cast<double>(start)) +
                                (i >= stepAt ? kStepMs : 0.0);
            const double pc = trueTime + pcMs / 1000.0;
            const std::string body = sentenceBody(s, reported, std::string(s.tag) == "GPGSV" ? ++gsv : 0);
            std::fprintf(log, "%.6f,%s\r\n", pc, body.c_str());
            ++lines;
        }
    }
    if (std::fclose(log) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    if (argc > 3) {
        std::FILE* truth = std::fopen(argv[3], "w");
        if (truth == nullptr) {
            std::perror(argv[3]);
            return 1;
        }
        const auto pcOf = [&](long i, double extraMs) {
            return static_cast<double>(start + i) +
                   (kOffsetMs + kDriftPpm * 1e-3 * static_cast<double>(i) + extraMs) / 1000.0;
        };
        std::fprintf(truth, "lines %ld\n", lines);
        std::fprintf(truth, "drift_ppm %.6f\n", kDriftPpm);
        std::fprintf(truth, "offset_ms %.6f\n", kOffsetMs + kBurst[0].latencyMs);
        std::fprintf(truth, "first_jitter_ms %.6f\n", kBurst[0].jitterMs);
        for (const Sentence& s : kBurst) {
            if (s.timed) {
                std::fprintf(truth, "median_ms $%s %.6f\n", s.tag, kOffsetMs + s.latencyMs);
                std::fprintf(truth, "jitter_ms $%s %.6f\n", s.tag, s.jitterMs);
            }
        }
        std::fprintf(truth, "step_pc %.6f %.6f\n", pcOf(stepAt, kStepMs) + 0.02, kStepMs);
        std::fprintf(truth, "step_pc %.6f %.6f\n", pcOf(slipAt, kStepMs) + 0.02, -1000.0);
        std::fprintf(truth, "gap_pc %.6f %ld\n", pcOf(gapAt, 0) + 0.02, kGapSeconds);
        std::fprintf(truth, "epochs %ld\n", seconds - kGapSeconds);
        std::fprintf(truth, "untimed $GNGSA $GPGSV $GPGLL\n");
        if (std::fclose(truth) != 0) {
            std::perror(argv[3]);
            return 1;
        }
    }
    return 0;
}
