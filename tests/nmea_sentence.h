#pragma once

// Pieces of NMEA 0183 sentences for the generators of test and benchmark
// logs.
#include <cstdio>
#include <string>

// "$BODY*HH": the sentence with its checksum, the XOR of the body's bytes.
inline std::string withChecksum(const std::string& body)
{
    unsigned checksum = 0;
    for (const char c : body) {
        checksum ^= static_cast<unsigned char>(c);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", checksum);
    return "$" + body + tail;
}

// "hhmmss.ss" of a count of tenths of a second, modulo a day.
inline std::string timeOfDay(long tenths)
{
    const long day = tenths % 864000;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld%02ld%02ld.%02ld", day / 36000, day / 600 % 60, day / 10 % 60,
                  day % 10 * 10);
    return text;
}
