#pragma once

#include <cstring>
#include <initializer_list>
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

// The same message put together without taking memory, for when there is
// none: the path comes in the pieces it is made of. `write` takes one
// std::string_view and gets the message whole when it fits in the stack
// buffer, else in pieces.
template <typename Write>
void writeErrorMessage(Write write, std::string_view action, std::initializer_list<std::string_view> path)
{
    char message[1024];
    std::size_t size = 0;
    bool fits = true;
    const auto add = [&](std::string_view piece) {
        if (fits && piece.size() <= sizeof message - size) {
            std::memcpy(message + size, piece.data(), piece.size());
            size += piece.size();
        } else {
            fits = false;
        }
    };
    add("Error ");
    add(action);
    add(" ");
    for (const std::string_view piece : path) {
        add(piece);
    }
    add(" .....");
    if (fits) {
        write(std::string_view(message, size));
        return;
    }
    write("Error ");
    write(action);
    write(" ");
    for (const std::string_view piece : path) {
        write(piece);
    }
    write(" .....");
}
