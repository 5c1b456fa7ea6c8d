// nmeaclock: turns a log of NMEA 0183 time sentences, each behind a number,
// into a table of that number and the UTC time of day in seconds.

#include "convert/conversion_pass.h"
#include "convert/messages.h"
#include "io/output_sink.h"
#include "io/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef NMEACLOCK_VERSION
#define NMEACLOCK_VERSION "unknown"
#endif

namespace {

// A closed standard stream would hand its number to the log or the table,
// and the echo would then land in the table.
void keepStandardStreamsOpen()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Takes the lowest free number, which is `fd`.
            (void)::open("/dev/null", O_RDWR);
        }
    }
}

// Without it a 32-bit build cannot even open a log over 2 GiB.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

// A directory opens for reading on this platform, but it is no log.
int openLog(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void writeToStdout(std::string_view text)
{
    writeAll(STDOUT_FILENO, text);
}

// A C++ runtime that has no memory left even for the exception that says
// so ends the process. This reserve is given back at the first allocation
// that fails, so that its std::bad_alloc can be thrown and reported.
void* memoryReserve = nullptr;
constexpr std::size_t kMemoryReserve = std::size_t{64} << 10;

void releaseMemoryReserve()
{
    std::free(memoryReserve);
    memoryReserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

} // namespace

int main(int argc, char* argv[])
{
    keepStandardStreamsOpen();
    // A reader of standard output that goes away must not end the conversion,
    // and a file-size limit is a failed write like a full disk.
    (void)std::signal(SIGPIPE, SIG_IGN);
    (void)std::signal(SIGXFSZ, SIG_IGN);

    if (argc < 2) {
        writeAll(STDOUT_FILENO, "usage: nmeaclock LOG  (writes LOG's table to its base name + .zdapc; "
                                "nmeaclock " NMEACLOCK_VERSION ")\n");
        return 1;
    }
    const char* const logPath = argv[1];
    ConversionStreams streams;
    streams.input = openLog(logPath);
    if (streams.input < 0) {
        writeErrorMessage(writeToStdout, "opening", {logPath});
        return 1;
    }
    memoryReserve = std::malloc(kMemoryReserve);
    if (memoryReserve == nullptr) {
        reportNoMemory(logPath, false);
        return 1;
    }
    std::set_new_handler(releaseMemoryReserve);

    catchStopSignals();
    int conversionDone = 0;
    while (conversionDone == 0) {
        conversionDone = runConversionPass(streams, logPath);
    }
    ::close(streams.input);
    endByStopSignal();
    // The exit status is always 1; the last message tells success from failure.
    return 1;
}
