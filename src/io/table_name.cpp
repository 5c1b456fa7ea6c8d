/*
 * Splits a log path into views on the caller's characters; only the joined name allocates.
 */
#include "io/table_name.h"

TableNamePieces tableNamePiecesFor(std::string_view logPath)
{
    const std::size_t slash = logPath.rfind('/');
    const std::size_t nameStart = (slash == std::string_view::npos) ? 0 : slash + 1;
    const std::string_view directory = logPath.substr(0, nameStart);
    const std::string_view fileName = logPath.substr(nameStart);

    const std::size_t baseStart = fileName.find_first_not_of('.');
    // Also taken for an empty file name, as in "logs/".
    if (baseStart == std::string_view::npos) {
        return {directory, {}, false};
    }
    // With no later dot this is npos, and substr clamps the huge count to the name's end;
    // "..a.b.log" gives 2 and 3, so "a".
    const std::size_t baseEnd = fileName.find('.', baseStart);
    return {directory, fileName.substr(baseStart, baseEnd - baseStart), true};
}

TableName tableNameFor(std::string_view logPath)
{
    const TableNamePieces pieces = tableNamePiecesFor(logPath);
    return {std::string(pieces.directory).append(pieces.base).append(kTableSuffix), pieces.hasBase};
}
