// Writes a receiver-like mix with a fixed seed, for machines without the
// collection of real logs: few time sentences, many satellite, course,
// heading and proprietary ones, lines without a number in front, binary
// junk with NUL bytes, comment lines, CR LF and LF endings, separators ','
// and ' ', timestamps with 3 to 6 decimals or as Python's repr writes a time
// rounded to microseconds.
//   generate_mix LINES OUTPUT
#include "generator_arguments.h"
#include "nmea_sentence.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

std::string number(std::mt19937_64& random, int whole, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*.*f", whole + 1 + decimals, decimals,
                  static_cast<double>(random() % 100000) / 100000.0 * 360.0);
    return text;
}

std::string satellites(std::mt19937_64& random, int group)
{
    std::string fields = "3," + std::to_string(group) + ",11";
    for (int i = 0; i < 4; ++i) {
        char satellite[32];
        std::snprintf(satellite, sizeof satellite, ",%02u,%02u,%03u,%02u", static_cast<unsigned>(random() % 32 + 1),
                      static_cast<unsigned>(random() % 90), static_cast<unsigned>(random() % 360),
                      static_cast<unsigned>(random() % 50));
        fields += satellite;
    }
    return fields;
}

} // namespace

int main(int argc, char* argv[])
{
    long lines = 0;
    std::FILE* const out = openGeneratorOutput(argc, argv, "generate_mix", lines);
    std::mt19937_64 random(20261216);
    long tenths = 9L * 36000 + 41 * 600 + 7 * 10;
    double pc = 1613997612.0;
    int decimals = 3;
    int group = 1;

    for (long i = 0; i < lines; ++i) {
        // A new receiver every 5,000 lines: another timestamp style.
        if (i % 5000 == 0) {
            decimals = 3 + static_cast<int>(random() % 5);
        }
        pc += 0.004 + static_cast<double>(random() % 1000) * 1e-5;
        char stamp[32] = {};
        if (decimals <= 6) {
            std::snprintf(stamp, sizeof stamp, "%.*f", decimals, pc);
        } else { // Python's repr of a time rounded to microseconds: no zeros at the end
            const int length = std::snprintf(stamp, sizeof stamp, "%.6f", pc);
            for (int at = length - 1; at > 0 && stamp[at] == '0' && stamp[at - 1] != '.'; --at) {
                stamp[at] = '\0';
            }
        }
        const std::string time = timeOfDay(tenths);
        std::string sentence;
        const auto kind = random() % 100;
        if (kind < 5) {
            sentence = withChecksum("GPZDA," + time + ",15,12,2026,00,00");
            ++tenths;
        } else if (kind < 10) {
            sentence = withChecksum("GPGGA," + time + ",4807.0381,N,01131.0004,E,1,08,0.9,545.4,M,46.9,M,,");
        } else if (kind < 15) {
            sentence = withChecksum("GPRMC," + time + ",A,4807.0381,N,01131.0004,E,0.02,84.4,151226,,,A");
        } else if (kind < 27) {
            sentence = withChecksum("GPGSV," + satellites(random, group));
            group = group % 3 + 1;
        } else if (kind < 33) {
            sentence = withChecksum("GPGSA,A,3,03,07,08,11,13,16,19,23,24,28,,,3.6,2.0,3.0");
        } else if (kind < 39) {
            sentence = withChecksum("GPVTG," + number(random, 3, 1) + ",T,," + "M,0.0" + std::to_string(random() % 10) +
                                    ",N,0.0,K,A");
        } else if (kind < 45) {
            sentence = withChecksum("GPGLL,4807.0381,N,01131.0004,E," + time + ",A,A");
        } else if (kind < 52) {
            sentence = withChecksum("HEHDT," + number(random, 3, 1) + ",T");
        } else if (kind < 58) {
            sentence = withChecksum("IIMWV," + number(random, 3, 1) + ",R,0" + number(random, 1, 1) + ",N,A");
        } else if (kind < 63) {
            sentence = withChecksum("SDDBT,00" + number(random, 2, 1) + ",f,0" + number(random, 1, 2) + ",M,,F");
        } else if (kind < 68) {
            sentence = withChecksum("PUBX,00," + time +
                                    ",4807.03810,N,01131.00040,E,545.4,G3,2.1,2.0,0.0,84.4,"
                                    "0.0,,0.9,1.1,0.8,8,0,0");
        } else if (kind < 71) {
            sentence = withChecksum("PGRME,15.0,M,45.0,M,25.0,M");
        } else if (kind < 74) {
            sentence = "!AIVDM,1,1,,A,13aG?P0P00PD;88MD5MTDww@2<0L,0*" + std::to_string(10 + random() % 90);
        } else if (kind < 78) {
            // Binary records of a receiver's own protocol, NUL bytes and all.
            const auto length = 8 + random() % 60;
            for (unsigned long b = 0; b < length; ++b) {
                const auto byte = static_cast<char>(random() % 256);
                sentence += byte == '\n' ? '\0' : byte;
            }
        } else if (kind < 79) {
            sentence = "# Chipset: u-blox 8, protocol 18.00";
        } else {
            sentence = withChecksum("GPGSV," + satellites(random, group)); // the bulk of a real capture
            group = group % 3 + 1;
        }

        std::string line;
        if (kind >= 88) {
            line = sentence; // a capture logged without timestamps
        } else {
            line = std::string(stamp) + (random() % 3 == 0 ? " " : ",") + sentence;
        }
        line += (random() % 5 == 0) ? "\n" : "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
