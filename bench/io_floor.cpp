// The least any conversion must do, for comparison only: read the log in
// 1 MiB blocks, find each line end with memchr, and write one fixed row per
// line to the table and to standard output, block by block.
//   io_floor LOG TABLE
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kRow[] = "1797343331.199    50531.000\n";
constexpr std::size_t kRowLength = sizeof kRow - 1;

bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        return 2;
    }
    const int log = ::open(argv[1], O_RDONLY);
    const int table = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (log < 0 || table < 0) {
        return 1;
    }
    std::vector<char> block(std::size_t{1} << 20);
    std::vector<char> rows;
    rows.reserve(block.size());
    bool partialLine = false;
    for (;;) {
        const ssize_t got = ::read(log, block.data(), block.size());
        if (got <= 0) {
            break;
        }
        const char* at = block.data();
        const char* const end = at + got;
        rows.clear();
        while (const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
            rows.insert(rows.end(), kRow, kRow + kRowLength);
            at = static_cast<const char*>(feed) + 1;
        }
        partialLine = at != end;
        writeAll(table, rows.data(), rows.size());
        writeAll(STDOUT_FILENO, rows.data(), rows.size());
    }
    if (partialLine) {
        writeAll(table, kRow, kRowLength);
        writeAll(STDOUT_FILENO, kRow, kRowLength);
    }
    ::close(log);
    return ::close(table) == 0 ? 0 : 1;
}
