#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kTableSuffix = ".zdapc";

struct TableName {
    std::string path;
    // False for a file name made only of dots: it has no base to name a
    // table after, and `path` is then only good for messages.
    bool hasBase;
};

// The table sits beside the log: the file name loses any leading dots and
// everything from its next dot on, and gains the suffix. Directories stay as
// typed, dots and all.
TableName tableNameFor(std::string_view logPath);

// The same name in the pieces of `logPath` it is made of, the folder and the
// base, to be followed by kTableSuffix: it needs no memory.
struct TableNamePieces {
    std::string_view directory;
    std::string_view base;
    bool hasBase;
};
TableNamePieces tableNamePiecesFor(std::string_view logPath);
