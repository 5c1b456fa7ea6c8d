// The line reader against a plain splitter (memchr from each line's start)
// over logs of several blocks, read from memory and from a file.
#include "io/line_reader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBlock = LineReader::kBlockSize;

// What the reader must hand out: each line with its line feed, the last
// one without if the log ends without; a line with no line feed in its
// first kBlock bytes as the long-line summary of its bytes before the
// line feed.
std::vector<std::string> splitReference(const std::string& log)
{
    std::vector<std::string> lines;
    LongLineSummary summary;
    for (std::size_t at = 0; at < log.size();) {
        const void* const found = std::memchr(log.data() + at, '\n', log.size() - at);
        const std::size_t body = found == nullptr
                                     ? log.size() - at
                                     : static_cast<std::size_t>(static_cast<const char*>(found) - log.data()) - at;
        const std::size_t taken = found == nullptr ? body : body + 1;
        if (body >= kBlock) {
            startSummary(summary);
            addToSummary(summary, std::string_view(log).substr(at, body));
            lines.emplace_back(finishSummary(summary));
        } else {
            lines.push_back(log.substr(at, taken));
        }
        at += taken;
    }
    return lines;
}

std::vector<std::string> readAll(BlockSource& source)
{
    LineReader reader(source);
    std::vector<std::string> lines;
    std::string_view line;
    while (readNextLine(reader, line)) {
        lines.emplace_back(line);
    }
    EXPECT_FALSE(reader.failed);
    return lines;
}

class LogBuilder {
public:
    explicit LogBuilder(unsigned seed) : random_(seed) {}

    // `length` bytes without a line feed: log text with CR, NUL, tabs and
    // any other byte now and then.
    std::string body(std::size_t length)
    {
        static constexpr char kText[] = "0123456789.,$GPZDA*e-+ \r\t";
        std::string text(length, ' ');
        for (char& c : text) {
            const auto draw = random_(); // one draw a byte: its bits are used in turn
            c = (draw & 63) == 0   ? '\0'
                : (draw & 63) == 1 ? static_cast<char>((draw >> 6) & 0xFF)
                                   : kText[(draw >> 14) % (sizeof kText - 1)];
            if (c == '\n') {
                c = '\r';
            }
        }
        return text;
    }

    // Lines of the lengths real logs have, runs of empty lines among them.
    void shortLines(std::size_t bytes)
    {
        const std::size_t stop = log.size() + bytes;
        while (log.size() < stop) {
            const auto kind = random_() % 16;
            const std::size_t length = kind == 0 ? 0 : kind == 1 ? random_() % 8 : 20 + random_() % 100;
            log += body(length) + '\n';
        }
    }

    // Short lines up to near the next multiple of the block size, where a
    // block of a file or of memory ends, then a line whose line feed lands
    // `shift` bytes from it.
    void lineEndingNearBlockEdge(long shift)
    {
        const std::size_t edge = (log.size() / kBlock + 1) * kBlock;
        auto feedAt = static_cast<std::size_t>(static_cast<long>(edge) + shift);
        if (feedAt < log.size()) {
            feedAt += kBlock;
        }
        if (log.size() + 300 < feedAt) {
            shortLines(feedAt - 300 - log.size()); // lines of at most 120 bytes
        }
        log += body(feedAt - log.size()) + '\n';
    }

    std::string log;

private:
    std::mt19937 random_;
};

TEST(LineSplitting, AgreesWithAPlainSplitterOverManyBlocks)
{
    struct Case {
        const char* what;
        unsigned seed;
        bool longLines;
        bool finalLineFeed;
    };
    const Case cases[] = {
        {"short lines, the last with its line feed", 1, false, true},
        {"short lines, the last without", 2, false, false},
        {"long lines among short ones, the last with its line feed", 3, true, true},
        {"long lines among short ones, the last without", 4, true, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        LogBuilder b(c.seed);
        for (const long shift : {-65L, -64L, -63L, -33L, -32L, -1L, 0L, 1L, 31L, 63L, 64L}) {
            b.lineEndingNearBlockEdge(shift);
            if (c.longLines && shift == -1) {
                // Just short of long, just long (no line feed in the first
                // kBlock bytes), and several blocks long.
                for (const std::size_t length : {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 5}) {
                    b.log += b.body(length) + '\n';
                    b.shortLines(100);
                }
            }
        }
        b.shortLines(kBlock / 2);
        if (c.longLines && !c.finalLineFeed) {
            b.log += b.body(kBlock + 3); // a long last line without a line feed
        } else if (!c.finalLineFeed) {
            b.log += b.body(40);
        }
        const std::vector<std::string> expected = splitReference(b.log);

        MemorySource memory(b.log);
        const std::vector<std::string> fromMemory = readAll(memory);
        writeFile(dir.file("log"), b.log);
        const int fd = ::open(dir.file("log").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        DescriptorSource file(fd);
        const std::vector<std::string> fromFile = readAll(file);
        ::close(fd);

        for (const auto* got : {&fromMemory, &fromFile}) {
            const char* const source = got == &fromMemory ? "memory" : "file";
            ASSERT_EQ(got->size(), expected.size()) << c.what << ", from " << source;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ((*got)[i], expected[i]) << c.what << ", from " << source << ", line " << i;
            }
        }
    }
}

} // namespace
