#pragma once

#include <string>
#include <string_view>

// Texts on standard output. None ends in a line break but the usage line:
// scripts match these exactly.
inline constexpr std::string_view kEndOfLogMessage = "End Of NMEA File reached";

inline std::string errorOpeningMessage(std::string_view logPath)
{
    return std::string("Error opening ").append(logPath).append(" .....");
}

inline std::string errorCreatingMessage(std::string_view tablePath)
{
    return std::string("Error creating ").append(tablePath).append(" .....");
}

inline std::string errorWritingMessage(std::string_view tablePath)
{
    return std::string("Error writing ").append(tablePath).append(" .....");
}

inline std::string errorReadingMessage(std::string_view logPath)
{
    return std::string("Error reading ").append(logPath).append(" .....");
}
