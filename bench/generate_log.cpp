// Writes a realistic receiver log with a fixed seed: $--ZDA at 10 Hz behind a
// PC timestamp, some GGA, RMC and GSV, mixed line endings and separators,
// and the odd damaged line.
//   generate_log LINES OUTPUT
#include "generator_arguments.h"
#include "nmea_sentence.h"

#include <cstdio>
#include <random>
#include <string>

// Builds each line from a PC stamp, a separator and a checksummed sentence, sometimes damages it,
// then adds the ending and writes it. One generator feeds every random choice, so an added or
// removed draw changes the rest of the log.
int main(int argc, char* argv[])
{
    long lines = 0;
    std::FILE* const out = openGeneratorOutput(argc, argv, "generate_log", lines);
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> jitter(0.0, 0.008);
    const char* const talkers[] = {"GP", "GN", "GL"};
    // Tenths of a second since midnight: 505310 is 14:02:11.0.
    long tenths = 14L * 36000 + 2 * 600 + 11 * 10;
    const double pcStart = 1797343331.0;
    const int decimals = 3 + static_cast<int>(random() % 4);

    for (long i = 0; i < lines; ++i) {
        // The PC clock gains 45 microseconds per second, about 0.16 s over 36,000 lines. Jitter
        // below 8 ms cannot put stamps 0.1 s apart out of order.
        const double pc = pcStart + static_cast<double>(i) * 0.1 * (1.0 + 45e-6) + 0.18 + jitter(random);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.*f", random() % 50 == 0 ? 3 + static_cast<int>(random() % 4) : decimals,
                      pc);
        // GP comes up 7 times in 9 (2/3 + 1/9), GN and GL once each.
        const std::string talker = talkers[random() % 3 == 0 ? random() % 3 : 0];
        const std::string time = timeOfDay(tenths);
        std::string sentence;
        const auto kind = random() % 100;
        if (kind < 80) {
            sentence = withChecksum(talker + "ZDA," + time + ",15,12,2026,00,00");
            // Only ZDA advances the time, so the other kinds carry that of the next ZDA.
            ++tenths;
        } else if (kind < 88) {
            sentence = withChecksum(talker + "GGA," + time + ",4807.0381,N,01131.0004,E,1,08,0.9,545.4,M,46.9,M,,");
        } else if (kind < 95) {
            sentence = withChecksum(talker + "RMC," + time + ",A,4807.0381,N,01131.0004,E,0.02,84.4,151226,,,A");
        } else {
            sentence = withChecksum(talker + "GSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
        }

        std::string line = std::string(stamp) + (random() % 4 == 0 ? " " : ",") + sentence;
        const auto damage = random() % 1000;
        if (damage < 3) {
            line.clear(); // empty
        } else if (damage < 6) {
            // The cut can also fall inside the stamp, or leave nothing.
            line.resize(random() % line.size()); // cut off mid-sentence
        } else if (damage < 9) {
            line = sentence; // no number in front
        }
        // Added after the damage, so even an emptied line remains a line.
        line += (random() % 3 == 0) ? "\n" : "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
