// Prints what the C library's sscanf stores for "%lf %s %2d%2d%6lf" on a
// generated list of odd numbers, each set where the leading number and
// where the seconds are read, one line of output a text. Built statically
// on one system and run on another, it shows where two C libraries read
// these texts apart:
//   sscanf_probe > probe.txt      (the same list on every run)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string bits(double value)
{
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(word));
    return text;
}

// Blanks and commas shown, so that every text stays on its line.
std::string shown(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

void probe(const std::string& text)
{
    std::string line = text;
    for (char& c : line) {
        c = c == ',' ? ' ' : c;
    }
    double leading = -1.0;
    std::vector<char> tag(line.size() + 1, '\0');
    int hours = -1;
    int minutes = -1;
    double seconds = -1.0;
    const int stored = std::sscanf(line.c_str(), "%lf %s %2d%2d%6lf", &leading, tag.data(), &hours, &minutes, &seconds);
    char* end = nullptr;
    const double value = std::strtod(line.c_str(), &end);
    std::printf("[%s] stored %d", shown(text).c_str(), stored);
    if (stored >= 1) {
        std::printf(" lead %s", bits(leading).c_str());
    }
    if (stored >= 2) {
        std::printf(" tag [%s]", tag.data());
    }
    if (stored >= 3) {
        std::printf(" h %d", hours);
    }
    if (stored >= 4) {
        std::printf(" m %d", minutes);
    }
    if (stored >= 5) {
        std::printf(" s %s", bits(seconds).c_str());
    }
    std::printf(" | strtod %s took %d\n", bits(value).c_str(), static_cast<int>(end - line.c_str()));
}

} // namespace

int main()
{
    const char* const signs[] = {"", "+", "-"};
    const char* const words[] = {"nan", "NaN", "NAN", "nAn", "na", "n", "nanx", "inf", "INF", "infinity", "Infinity",
                                 "infin", "infinit", "infinityx", "in", "i", "0x", "0X", "0x.", "0x.p", "0x1p", "0x1p+",
                                 "0x1.8p1", "0X1P-2", "0xp1", "0x.8", "0x1g", "1e", "1e+", "1e-", "1E5", ".5e", ".5",
                                 "5.", ".", "1.e5", "0", "12", "1200", "1e5x", "00x1", "0x0x"};
    const char* const sequences[] = {"", "(", "()", "(abc)", "(a b)", "(a,b)", "(0x1f)", "(0X1F)", "(123)", "(0123)",
                                     "(089)", "(_)", "(_1)", "(-1)", "(+1)", "(a", "(((", "(a)b", "(x)(y)", "(1.5)",
                                     "($)", "(\t)", "(0x)", "(0xg)", "(18446744073709551615)",
                                     "(18446744073709551616)", "(99999999999999999999999)", "(0x7ffffffffffff)",
                                     "(0x8000000000000)", "(0xfffffffffffffffff)", "(AZaz09_)", "(1)", "(12",
                                     "(xy)", "( x)", "(x )", ")", "(\xc3\xa9)", "(0", "(0x1p3)"};
    const char* const followers[] = {"", " ", "x", ")", "(", "5", ".", "e1"};
    std::vector<std::string> numbers;
    for (const char* sign : signs) {
        for (const char* word : words) {
            for (const char* sequence : sequences) {
                for (const char* follower : followers) {
                    numbers.push_back(std::string(sign) + word + sequence + follower);
                }
            }
        }
    }
    for (const std::string& number : numbers) {
        probe(number + " $GPZDA 120000.00");
        probe(number + "$GPZDA");
        probe("1 $G 1234" + number + " 7");
        probe("1 $G 12" + number + " 7");
        probe("1 $G 1200" + number + " 7");
        probe("1 $G 123" + number);
    }
    return 0;
}
