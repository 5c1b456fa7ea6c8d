// Writes a log of nan(...) in lines of every length the tool reads in its
// own way: lines of 300 bytes to past two of the reader's 1 MiB blocks,
// which it reduces to their long-line summary, with nan( in the leading
// number, its sequence hundreds of thousands of characters long, or in the
// seconds after a tag as long; nan( straddling the end of the first block
// at every split; short lines whose nan( straddles a block of the file;
// the seconds' six characters cut at every point of nan(...). A line of the
// usual shape before each, so that what a line leaves in the record shows.
//   generate_long_nan_log LOG
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr const char* kUsual = "1.5,$GPZDA,010203.25\n";

std::string repeat(char c, std::size_t count)
{
    return std::string(count, c);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_long_nan_log LOG\n");
        return 2;
    }
    std::string log;
    const auto line = [&log](const std::string& text) { log.append(kUsual).append(text).append("\n"); };

    // The seconds' six characters cut at every point of each text.
    for (const std::string number : {"nan(x)", "-nan()", "+NaN(_)", "nan(12)", "nan(", "nan(a b)", "-nan(\r)"}) {
        for (std::size_t cut = 0; cut <= number.size(); ++cut) {
            const std::string head = number.substr(0, cut);
            const std::string tail = number.substr(cut);
            line("7 $G 1200" + head + " " + tail);
            line("7,$G,12,34," + head + "," + tail + ",5");
            line("7 $G 1200-" + head + tail);
        }
    }

    const std::string bodies[] = {"-nan(a0) $GPZDA 120000.00", "nan(a b),$GPZDA,120000.00", "nan()$X 1200nan(1)"};
    for (const std::size_t length :
         {std::size_t{300}, std::size_t{4096}, std::size_t{65536}, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 7}) {
        for (const std::string& body : bodies) {
            const std::size_t pad = length - body.size();
            line(repeat(' ', pad) + body);                                // blanks before the number
            line(body.substr(0, 4) + repeat('f', pad) + body.substr(4));  // a sequence that long
            line("1 $" + repeat('G', pad) + " 1200" + body.substr(0, 6)); // a tag that long
        }
    }

    // nan( across the end of the first block of a long line, at every split.
    for (std::size_t shift = 0; shift < 12; ++shift) {
        line(repeat(',', kBlock - 10 + shift) + "-nan(zz9) $GPZDA 120000.00");
        line("1 $" + repeat('G', kBlock - 12 + shift) + " 1200nan(x)");
    }
    line("nan(" + repeat('_', kBlock) + ") $GPZDA 120000.00");
    line("nan(" + repeat('7', kBlock) + " $GPZDA 120000.00");

    // Short lines whose nan( straddles a block of the file.
    for (std::size_t shift = 0; shift < 12; ++shift) {
        const std::size_t at = log.size() - log.size() % kBlock + 2 * kBlock - 6 + shift; // where nan( goes
        log.append(repeat('#', at - log.size() - 1 - std::string(kUsual).size())).append("\n");
        line("nan(abc),$GPZDA,120000.00,1 $G 1200nan(1)");
    }
    log.append("nan(0x1f) $GPZDA 12"); // no line feed at the end

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fwrite(log.data(), 1, log.size(), file);
    return std::fclose(file) == 0 ? 0 : 1;
}
