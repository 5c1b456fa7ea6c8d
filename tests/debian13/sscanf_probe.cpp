// Prints what the C library's sscanf stores for "%lf %s %2d%2d%6lf" on a
// generated list of odd numbers, each set where the leading number and
// where the seconds are read, one line of output a text. Built statically
// on one system and run on another, it shows where two C libraries read
// these texts apart:
//   sscanf_probe > probe.txt      (the same list on every run)
#include "odd_numbers.h"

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
    const std::vector<std::string> numbers = oddNumbers();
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
