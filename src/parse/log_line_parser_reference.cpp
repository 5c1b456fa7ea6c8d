#include "parse/log_line_parser.h"
#include "common/arithmetic.h"
#include "common/not_a_number.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

void replaceFieldSeparators(char* text)
{
    for (char* c = text; *c != '\0' && *c != '\n'; ++c) {
        if (*c == ',') {
            *c = ' ';
        }
    }
}

namespace {

// sscanf that cannot mistake running out of memory for a line that matches
// nothing: glibc reads a long number's digits into memory it allocates, and
// when that fails it returns EOF with ENOMEM, the count of an empty text.
// The pass turns bad_alloc into its write error after whole rows.
template <typename... Targets>
int scanText(const char* text, const char* format, Targets... targets)
{
    errno = 0;
    // cppcheck-suppress invalidscanf
    const int stored = std::sscanf(text, format, targets...); // NOLINT(cert-err34-c)
    if (stored == EOF && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    return stored;
}

// The C library's whitespace, which every conversion below skips first.
const char* skipScanBlanks(const char* p)
{
    while (isScanfBlank(*p)) {
        ++p;
    }
    return p;
}

// "%lf" (width 0: none) at `p`: NAN(...) read by the standard rule, every
// other text by sscanf. Moves `p` past what it read; false on a matching
// failure or at the end of the text.
bool scanDouble(const char*& p, std::size_t width, double& value)
{
    const char* const start = skipScanBlanks(p);
    const std::size_t rest = std::strlen(start);
    const NanReading nan = readNotANumber(start, start + (width == 0 ? rest : std::min(width, rest)));
    if (nan.match == NanReading::Match::failure) {
        return false;
    }
    if (nan.match == NanReading::Match::sequence) {
        value = nan.value;
        p = start + nan.length;
        return true;
    }
    int consumed = 0;
    const int stored = scanText(start, width == 0 ? "%lf%n" : "%6lf%n", &value, &consumed);
    p = start + consumed;
    return stored == 1;
}

// One conversion of the given format, which ends in %n, at `p`.
template <typename Value>
bool scanOne(const char*& p, const char* format, Value* value)
{
    int consumed = 0;
    const int stored = scanText(p, format, value, &consumed);
    p += consumed;
    return stored == 1;
}

} // namespace

void parseLogLineReference(std::string_view line, SentenceFields& fields)
{
    // Reused between lines: a log of long lines must not allocate per line.
    thread_local std::string workCopy;
    thread_local std::string tagToken;

    // The copy ends at the first NUL: that is where the line's text ends.
    const std::size_t textLength = std::strlen(workCopy.assign(line).c_str());
    replaceFieldSeparators(workCopy.data());
    // %s is unbounded: a buffer as long as the text holds any token whole.
    tagToken.assign(textLength + 1, '\0');

    double leadingValue = 0.0;
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    // "%lf %s %2d%2d%6lf" one conversion at a time, each from where the one
    // before stopped, as one sscanf call goes on: so the two %lf can read
    // NAN(...) by the standard rule. Without a '(' there is none, and one
    // call does it all. The count says how far the match got.
    const char* p = workCopy.c_str();
    int stored = 0;
    if (std::strchr(p, '(') == nullptr) {
        stored = scanText(p, "%lf %s %2d%2d%6lf", &leadingValue, tagToken.data(), &hours, &minutes, &seconds);
    } else if (scanDouble(p, 0, leadingValue)) {
        stored = 1;
        if (scanOne(p, " %s%n", tagToken.data())) {
            stored = 2;
            if (scanOne(p, " %2d%n", &hours)) {
                stored = 3;
                if (scanOne(p, "%2d%n", &minutes)) {
                    stored = 4;
                    stored += scanDouble(p, 6, seconds) ? 1 : 0;
                }
            }
        }
    }
    if (stored >= 1) {
        fields.leadingValue = leadingValue;
    }
    if (stored >= 2) {
        const std::size_t kept = std::min(std::strlen(tagToken.c_str()), std::size_t{SentenceFields::kTagCapacity});
        std::memcpy(fields.tag, tagToken.data(), kept);
        fields.tag[kept] = '\0';
    }
    if (stored >= 3) {
        fields.hours = hours;
    }
    if (stored >= 4) {
        fields.minutes = minutes;
    }
    if (stored >= 5) {
        fields.seconds = seconds;
    }
    fields.secondsOfDay = computeSecondsOfDay(fields);
}
