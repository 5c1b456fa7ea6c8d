// Writes a log whose lines put each odd number (odd_numbers.h) where the
// leading number, the tag and the seconds are read, between lines of the
// usual shape, so that what an odd line leaves in the record shows in the
// rows after it:
//   generate_odd_log LOG
#include "odd_numbers.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_odd_log LOG\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    long stamp = 1700000000;
    for (const std::string& number : oddNumbers()) {
        const char* n = number.c_str();
        std::fprintf(log, "%ld.250,$GPZDA,101010.00,15,12,2026,00,00*6A\r\n", ++stamp);
        std::fprintf(log, "%s,$GPZDA,120000.00,15,12,2026,00,00*6A\r\n", n);
        std::fprintf(log, "%s$GPZDA,120000.00\n", n);
        std::fprintf(log, "%ld.5,$GPZDA,1234%s,15\r\n", ++stamp, n);
        std::fprintf(log, "%ld.5,$GPZDA,1200%s 7\n", ++stamp, n);
        std::fprintf(log, "%ld.5 $G 123%s\n", ++stamp, n);
        std::fprintf(log, "%ld.5,%s,123456.5\n", ++stamp, n);
    }
    return std::fclose(log) == 0 ? 0 : 1;
}
