#pragma once

// The command line of the log generators: `NAME LINES OUTPUT`.
#include <cstdio>
#include <cstdlib>

// The number of lines to write, and OUTPUT opened for writing. Ends the
// program on any other command line (status 2) or when OUTPUT cannot be
// opened (status 1).
inline std::FILE* openGeneratorOutput(int argc, char* argv[], const char* name, long& lines)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LINES OUTPUT\n", name);
        std::exit(2);
    }
    lines = std::strtol(argv[1], nullptr, 10);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        std::exit(1);
    }
    return out;
}
