#pragma once

#include "io/block_source.h"
#include "io/line_reader.h"

#include <memory>

#include <string_view>

// The report's one way to the log's lines: the converter's own line reader,
// so that every line of any length or content is read as the converter reads
// it. Kept to this file so that the reading can change underneath.
struct LogLines {
    explicit LogLines(int descriptor) : source(std::make_unique<DescriptorSource>(descriptor)), reader(*source) {}
    std::unique_ptr<BlockSource> source;
    LineReader reader;
};

// False at the end, after a read error (see readFailed) or a stop signal.
inline bool nextLogLine(LogLines& lines, std::string_view& line)
{
    return readNextLine(lines.reader, line);
}

inline bool readFailed(const LogLines& lines)
{
    return lines.reader.failed;
}
// The errno of the failed read.
inline int readError(const LogLines& lines)
{
    return lines.reader.readError;
}
inline bool readStopped(const LogLines& lines)
{
    return lines.reader.stopped;
}
