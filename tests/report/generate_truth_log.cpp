// Writes a PC-stamped NMEA log of known truth, with a fixed seed:
//   generate_truth_log [--sentences N] [--hz 1|10] SECONDS LOG [TRUTH]
// A receiver sends a burst every UTC second: $GPZDA, $GPGGA and $GPRMC
// (timed, each with its own latency and Gaussian jitter) and $GNGSA, three
// $GPGSV and a $GPGLL (untimed). --sentences N makes the burst the first N
// of these eight and of $GPVTG (untimed) and $GPGST (timed) after them;
// --hz 10 sends the burst ten times a second, each reporting its tenth. The
// PC clock runs 12 ppm fast from 35 ms ahead. The log starts half an hour before a UTC midnight; at 30% of it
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
    const char* tag;  // without the $
    double latencyMs; // after the second
    double jitterMs;  // standard deviation
    bool timed;
};

// The default burst is the first eight.
const Sentence kSentences[] = {
    {"GPZDA", 20.0, 2.0, true},   {"GPGGA", 45.0, 2.0, true},   {"GNGSA", 60.0, 2.0, false},
    {"GPGSV", 80.0, 2.0, false},  {"GPGSV", 100.0, 2.0, false}, {"GPGSV", 120.0, 2.0, false},
    {"GPGLL", 140.0, 2.0, false}, {"GPRMC", 250.0, 3.0, true},  {"GPVTG", 270.0, 2.0, false},
    {"GPGST", 290.0, 2.0, true},
};
constexpr int kDefaultSentences = 8;
constexpr int kMaxSentences = static_cast<int>(sizeof kSentences / sizeof kSentences[0]);

// `tenth`: of the second reported, 0 to 9.
std::string sentenceBody(const Sentence& s, long utc, int tenth, int gsvIndex)
{
    const long ofDay = ((utc % 86400) + 86400) % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02ld%02ld%02ld.%d0", ofDay / 3600, ofDay / 60 % 60, ofDay % 60, tenth);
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
        std::snprintf(text, sizeof text, "GPRMC,%s,A,4807.038,N,01131.000,E,022.4,084.4,%02ld%02ld%02ld,003.1,W", time,
                      day, month, year % 100);
    } else if (tag == "GNGSA") {
        std::snprintf(text, sizeof text, "GNGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    } else if (tag == "GPGSV") {
        std::snprintf(text, sizeof text, "GPGSV,3,%d,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00", gsvIndex);
    } else if (tag == "GPVTG") {
        std::snprintf(text, sizeof text, "GPVTG,054.7,T,034.4,M,005.5,N,010.2,K");
    } else if (tag == "GPGST") {
        std::snprintf(text, sizeof text, "GPGST,%s,1.2,3.4,2.1,45.0,1.1,0.9,2.3", time);
    } else {
        std::snprintf(text, sizeof text, "GPGLL,4916.45,N,12311.12,W,%s,A", time);
    }
    return withChecksum(text);
}

struct Shape {
    long seconds = 0;
    int sentences = kDefaultSentences;
    int hz = 1;
    const char* log = nullptr;
    const char* truth = nullptr; // none: null
};

// False after a message on a command line it cannot use.
bool readShape(int argc, char* argv[], Shape& shape)
{
    int at = 1;
    for (; at + 1 < argc && argv[at][0] == '-' && argv[at][1] == '-'; at += 2) {
        const std::string option = argv[at];
        const long value = std::strtol(argv[at + 1], nullptr, 10);
        if (option == "--sentences" && value >= 1 && value <= kMaxSentences) {
            shape.sentences = static_cast<int>(value);
        } else if (option == "--hz" && (value == 1 || value == 10)) {
            shape.hz = static_cast<int>(value);
        } else {
            at = argc;
        }
    }
    if (argc - at < 2 || argc - at > 3) {
        std::fprintf(stderr, "usage: generate_truth_log [--sentences 1-%d] [--hz 1|10] SECONDS LOG [TRUTH]\n",
                     kMaxSentences);
        return false;
    }
    shape.seconds = std::strtol(argv[at], nullptr, 10);
    shape.log = argv[at + 1];
    shape.truth = argc - at > 2 ? argv[at + 2] : nullptr;
    return true;
}

// 2026-12-15 23:30:00 UTC.
constexpr long kStart = 1797377400;

struct Events {
    long gapAt;
    long stepAt;
    long slipAt;
};

Events eventsOf(long seconds)
{
    return Events{seconds * 3 / 10, seconds * 6 / 10, seconds * 8 / 10};
}

// The log; the count of its lines, -1 after a message.
long writeLog(const Shape& shape)
{
    std::FILE* log = std::fopen(shape.log, "wb");
    if (log == nullptr || shape.seconds < 100) {
        std::perror(shape.log);
        return -1;
    }
    std::mt19937_64 random(19);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const Events at = eventsOf(shape.seconds);
    long lines = 0;
    for (long i = 0; i < shape.seconds; ++i) {
        if (i >= at.gapAt && i < at.gapAt + kGapSeconds) {
            continue;
        }
        const long utc = kStart + i;
        const long reported = i >= at.slipAt ? utc + 1 : utc;
        for (int tenth = 0; tenth < 10; tenth += 10 / shape.hz) {
            int gsv = 0;
            for (int k = 0; k < shape.sentences; ++k) {
                const Sentence& s = kSentences[k];
                const double trueTime = static_cast<double>(utc) + tenth / 10.0 + s.latencyMs / 1000.0 +
                                        s.jitterMs / 1000.0 * gauss(random);
                const double pcMs = kOffsetMs + kDriftPpm * 1e-3 * (trueTime - static_cast<double>(kStart)) +
                                    (i >= at.stepAt ? kStepMs : 0.0);
                const double pc = trueTime + pcMs / 1000.0;
                const std::string body = sentenceBody(s, reported, tenth, std::string(s.tag) == "GPGSV" ? ++gsv : 0);
                std::fprintf(log, "%.6f,%s\r\n", pc, body.c_str());
                ++lines;
            }
        }
    }
    if (std::fclose(log) != 0) {
        std::perror(shape.log);
        return -1;
    }
    return lines;
}

// The untimed types of the burst, each once, in the burst's order.
std::string untimedTags(const Shape& shape)
{
    std::string list;
    for (int k = 0; k < shape.sentences; ++k) {
        const std::string tag = std::string("$") + kSentences[k].tag;
        if (!kSentences[k].timed && (" " + list + " ").find(" " + tag + " ") == std::string::npos) {
            list += (list.empty() ? "" : " ") + tag;
        }
    }
    return list;
}

bool writeTruth(const Shape& shape, long lines)
{
    std::FILE* truth = std::fopen(shape.truth, "w");
    if (truth == nullptr) {
        std::perror(shape.truth);
        return false;
    }
    const Events at = eventsOf(shape.seconds);
    const auto pcOf = [&](long i, double extraMs) {
        return static_cast<double>(kStart + i) +
               (kOffsetMs + kDriftPpm * 1e-3 * static_cast<double>(i) + extraMs) / 1000.0;
    };
    std::fprintf(truth, "lines %ld\n", lines);
    std::fprintf(truth, "drift_ppm %.6f\n", kDriftPpm);
    std::fprintf(truth, "offset_ms %.6f\n", kOffsetMs + kSentences[0].latencyMs);
    std::fprintf(truth, "first_jitter_ms %.6f\n", kSentences[0].jitterMs);
    for (int k = 0; k < shape.sentences; ++k) {
        const Sentence& s = kSentences[k];
        if (s.timed) {
            std::fprintf(truth, "median_ms $%s %.6f\n", s.tag, kOffsetMs + s.latencyMs);
            std::fprintf(truth, "jitter_ms $%s %.6f\n", s.tag, s.jitterMs);
        }
    }
    std::fprintf(truth, "step_pc %.6f %.6f\n", pcOf(at.stepAt, kStepMs) + 0.02, kStepMs);
    std::fprintf(truth, "step_pc %.6f %.6f\n", pcOf(at.slipAt, kStepMs) + 0.02, -1000.0);
    std::fprintf(truth, "gap_pc %.6f %ld\n", pcOf(at.gapAt, 0) + 0.02, kGapSeconds);
    std::fprintf(truth, "epochs %ld\n", shape.seconds - kGapSeconds);
    std::fprintf(truth, "untimed %s\n", untimedTags(shape).c_str());
    if (std::fclose(truth) != 0) {
        std::perror(shape.truth);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    Shape shape;
    if (!readShape(argc, argv, shape)) {
        return 2;
    }
    const long lines = writeLog(shape);
    if (lines < 0) {
        return 1;
    }
    return shape.truth == nullptr || writeTruth(shape, lines) ? 0 : 1;
}
