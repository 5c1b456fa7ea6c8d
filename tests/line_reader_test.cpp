#include "line_reader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> readAllLines(const std::string& content, bool* failed = nullptr)
{
    TempDir dir;
    const std::string path = dir.file("log");
    writeFile(path, content);
    const int fd = ::open(path.c_str(), O_RDONLY);
    LineReader reader(fd);
    std::vector<std::string> lines;
    std::string_view line;
    while (readNextLine(reader, line)) {
        lines.emplace_back(line);
    }
    ::close(fd);
    if (failed != nullptr) {
        *failed = reader.failed;
    }
    return lines;
}

TEST(LineReader, SplitsAfterEachLineFeedAndKeepsAnUnfinishedLastLine)
{
    EXPECT_EQ(readAllLines(""), std::vector<std::string>{});
    EXPECT_EQ(readAllLines("a\r\n\nb"), (std::vector<std::string>{"a\r\n", "\n", "b"}));
    EXPECT_EQ(readAllLines(std::string("x\0y\n", 4)), (std::vector<std::string>{std::string("x\0y\n", 4)}));
}

TEST(LineReader, LinesAcrossBlocksAndLongerThanTheBuffer)
{
    const std::string shortLine = "1734234567.123,$GPZDA,123456.78\n";
    // Longer than the buffer: handed out as its summary, which means the same.
    const std::string longLine = "12.5" + std::string(3 * LineReader::kBlockSize + 17, ' ') + "$GPZDA,123456\n";
    std::string content;
    std::vector<std::string> expected;
    while (content.size() < LineReader::kBlockSize + 100) {
        content += shortLine;
        expected.push_back(shortLine);
    }
    content += longLine;
    expected.emplace_back("12.5 $GPZDA 123456");
    content += "tail";
    expected.emplace_back("tail");

    bool failed = true;
    EXPECT_EQ(readAllLines(content, &failed), expected);
    EXPECT_FALSE(failed);
}

} // namespace
