/*
 * Splits byte streams into lines through LineReader and checks what comes out: where lines end,
 * how an overlong line is replaced by its summary, and what is reported when a read fails. The
 * readLines helpers drain a reader and keep its failure state beside the lines, so that two runs
 * can be compared or one examined. Random content comes from generators with fixed seeds, so a
 * failure can be repeated. Sizes are set relative to the reader's block size, since an unfinished
 * line has to be carried over at a block's edge.
 */
#include "io/line_reader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBlock = LineReader::kBlockSize;

struct ReadLines {
    std::vector<std::string> lines;
    bool failed = false;
    int readError = 0;
};

// Drains the source. readNextLine returns false both at the end of the input and after a failed
// read, so failed and readError are copied out once the loop is over; failed tells the two apart.
ReadLines readLines(BlockSource& source)
{
    LineReader reader(source);
    ReadLines result;
    std::string_view line;
    while (readNextLine(reader, line)) {
        // Copied into a string of its own: the next call reuses the view, and the lines must
        // outlive the reader, which goes when this function returns.
        result.lines.emplace_back(line);
    }
    result.failed = reader.failed;
    result.readError = reader.readError;
    return result;
}

ReadLines readLines(int fd)
{
    DescriptorSource source(fd);
    return readLines(source);
}

void expectSameLines(const ReadLines& expected, const ReadLines& actual, const std::string& what)
{
    EXPECT_EQ(actual.failed, expected.failed) << what;
    // Fatal, because the loop below indexes both vectors up to the expected count and would run
    // past the end of a shorter actual one.
    ASSERT_EQ(actual.lines.size(), expected.lines.size()) << what;
    for (std::size_t i = 0; i < expected.lines.size(); ++i) {
        ASSERT_EQ(actual.lines[i], expected.lines[i]) << what << ", line " << i;
    }
}

// The lines of the file's bytes in memory, which must match those of the
// file read with read().
void expectSameLinesFromEverySource(const std::string& path, const std::string& content, const std::string& what)
{
    const int plainFd = ::open(path.c_str(), O_RDONLY);
    const ReadLines plain = readLines(plainFd);
    ::close(plainFd);
    MemorySource memory(content);
    expectSameLines(plain, readLines(memory), what + ", from memory");
}

// `length` bytes without a line feed, in the alphabet of log lines.
std::string lineBody(std::mt19937& random, std::size_t length)
{
    static constexpr char kAlphabet[] = "0123456789.,$GPZDA e-\r\t";
    std::string body(length, ' ');
    for (char& c : body) {
        // sizeof counts the literal's closing NUL; less one, the draw is taken modulo 23 and never
        // picks it.
        c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    }
    return body;
}

// Lines of random length, empty ones among them, up to `size` bytes.
std::string randomLines(std::mt19937& random, std::size_t size)
{
    std::string content;
    while (content.size() < size) {
        // One draw in eight forces an empty line and the others give 0 to 199 bytes, so a line
        // with its line feed takes about 88 bytes on average.
        const std::size_t length = random() % 8 == 0 ? 0 : random() % 200;
        content += lineBody(random, length) + '\n';
    }
    // The loop ends at or past size, so this only ever cuts. The cut usually falls inside a line
    // and leaves the last one without its line feed.
    content.resize(size);
    return content;
}

std::vector<std::string> readAllLines(const std::string& content, bool* failed = nullptr)
{
    TempDir dir;
    const std::string path = dir.file("log");
    writeFile(path, content);
    const int fd = ::open(path.c_str(), O_RDONLY);
    DescriptorSource source(fd);
    LineReader reader(source);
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
    // The length is given because the literal holds a NUL; without it the string would end after
    // x. The reader must pass the NUL on like any other byte.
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
    // The long run of blanks shrinks to one, the comma becomes a blank and the line feed is
    // dropped.
    expected.emplace_back("12.5 $GPZDA 123456");
    content += "tail";
    expected.emplace_back("tail");

    // Starts as true, so that the check below passes only if the reader's own false was written
    // here.
    bool failed = true;
    EXPECT_EQ(readAllLines(content, &failed), expected);
    EXPECT_FALSE(failed);
}

TEST(LineReader, EverySourceHandsOutTheSameLines)
{
    std::mt19937 random(10);
    const std::string fullBlock = randomLines(random, kBlock - 1) + '\n';
    std::vector<std::pair<std::string, std::string>> cases = {
        {"an empty file", ""},
        {"one block ending in a line feed", fullBlock},
        {"one block whose last line has no line feed", randomLines(random, kBlock - 1) + 'x'},
        {"one line of a block without a line feed", lineBody(random, kBlock)},
        // The buffer past the short last block still holds the line feeds of
        // the block before.
        {"a block of line feeds, then a last line without one", std::string(kBlock, '\n') + "tail"},
        {"a block of line feeds, then two lines", std::string(kBlock, '\n') + "a\ntail"},
        {"lines of random length, the last without a line feed", randomLines(random, 3 * kBlock + 12345) + "1"},
        {"lines about the block's size", "x\n" + lineBody(random, kBlock - 1) + "\n" + lineBody(random, kBlock) +
                                             "\n\n" + lineBody(random, 5 * kBlock / 2) + "\n" +
                                             lineBody(random, kBlock - 2) + "\n" + lineBody(random, kBlock - 1)},
    };
    // A line that just fits, starting anywhere in a block, so that almost a
    // whole block is carried over.
    for (const std::size_t offset : {std::size_t{1}, std::size_t{2}, kBlock / 2, kBlock - 1, kBlock}) {
        // The first line takes offset bytes with its line feed, so the second starts exactly at
        // offset: at 1 the first is a lone line feed, at kBlock it fills the first block. The
        // second takes kBlock bytes with its line feed, the longest that is handed out whole.
        cases.emplace_back("a line of a block less one at offset " + std::to_string(offset),
                           lineBody(random, offset - 1) + "\n" + lineBody(random, kBlock - 1) + "\n" + fullBlock);
    }
    TempDir dir;
    for (const auto& [what, content] : cases) {
        writeFile(dir.file("log"), content);
        expectSameLinesFromEverySource(dir.file("log"), content, what);
    }
}

TEST(LineReader, StopsAtAFailedReadAfterTheLinesBeforeIt)
{
#ifdef NMEACLOCK_TOOL_EMULATED
    GTEST_SKIP() << "an emulator's /proc/self/mem is not the program's memory";
#endif
    // The tool's own memory read as a file: lines, then a hole, where the
    // read fails.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = 2 * kBlock + 3 * page;
    // One page more than needed is mapped and then given back, so that the address right behind
    // the data is unmapped. With a mapping of just size bytes another one could lie there, and the
    // read would run on into it.
    void* const mapped = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    ASSERT_EQ(::munmap(static_cast<char*>(mapped) + size, page), 0);
    std::mt19937 random(11);
    const std::string content = randomLines(random, size);
    std::copy(content.begin(), content.end(), static_cast<char*>(mapped));

    const int fd = ::open("/proc/self/mem", O_RDONLY);
    ASSERT_GE(fd, 0);
    // In /proc/self/mem a file offset is a virtual address, so seeking here makes the mapped
    // content the start of the input.
    const auto address = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(mapped));
    ASSERT_EQ(::lseek(fd, address, SEEK_SET), address);
    const ReadLines result = readLines(fd);
    ::close(fd);
    ::munmap(mapped, size);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.readError, EIO);
    // Every whole line before the hole, in order.
    ASSERT_GT(result.lines.size(), 10000U);
    // Each line must begin where the one before it ended, so a lost, repeated or reordered line
    // shows up.
    std::size_t offset = 0;
    for (const std::string& line : result.lines) {
        ASSERT_EQ(line, content.substr(offset, line.size()));
        offset += line.size();
    }
    // Bytes between the last line feed and the hole must not come out as a line: unlike at the end
    // of a file, the rest of that line is unknown.
    EXPECT_EQ(result.lines.back().back(), '\n');
}

} // namespace
