#include "io/table_name.h"

TableName tableNameFor(std::string_view logPath)
{
    const std::size_t slash = logPath.rfind('/');
    const std::size_t nameStart = (slash == std::string_view::npos) ? 0 : slash + 1;
    const std::string_view directory = logPath.substr(0, nameStart);
    const std::string_view fileName = logPath.substr(nameStart);

    const std::size_t baseStart = fileName.find_first_not_of('.');
    if (baseStart == std::string_view::npos) {
        return {std::string(directory).append(kTableSuffix), false};
    }
    const std::size_t baseEnd = fileName.find('.', baseStart);
    const std::string_view base = fileName.substr(baseStart, baseEnd - baseStart);
    return {std::string(directory).append(base).append(kTableSuffix), true};
}
