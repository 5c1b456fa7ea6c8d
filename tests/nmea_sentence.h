#pragma once

// "$BODY*HH": an NMEA 0183 sentence with its checksum, the XOR of the
// body's bytes, for the generators of test and benchmark logs.
#include <cstdio>
#include <string>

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
