#pragma once

#include <string>
#include <string_view>

// Texts on standard output. None ends in a line break but the usage line:
// scripts match these exactly.
inline constexpr std::string_view kEndOfLogMessage = "End Of NMEA File reached";

// "Error <action> <path> .....", as in "Error opening run.txt .....".
inline std::string errorMessage(std::string_view action, std::string_view path)
{
    return std::string("Error ").append(action).append(" ").append(path).append(" .....");
}
