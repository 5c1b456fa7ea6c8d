// parseLogLineFast: the line parser without the C library.
//
// Input: any bytes; the text ends at the line's end or at its first NUL.
// Runs the pattern "%lf %s %2d%2d%6lf" as the C library does on the line
// with its commas made spaces. Each conversion first skips whitespace (and
// commas); then
// - %lf reads [+-]digits[.digits] or [+-].digits, and %6lf the same within
//   six characters, a sign counting as one; both read [+-]nan and
//   [+-]nan(n-char-sequence) in any case, an unclosed "nan(" or one the
//   width cuts being a matching failure (not_a_number.h);
// - %s reads characters up to the next separator or the end of the text;
// - %2d reads an optional sign and digits, two characters at most.
// The pattern stops, storing nothing more, at the end of the text or where
// a conversion finds nothing it can read: a number that is only a sign, a
// point or both, or any other character that starts no number.
// Declines the line instead when, up to where the pattern stops, a number
// has more than 19 digits or an integer value above 2^53, starts (after
// any sign) with i (inf) or with an n that does not begin "nan", or is
// followed inside its width by one of ".eExX" (a second point, an
// exponent, hex), where the C library could read on.
// Guarantee: when it returns true, `fields` holds exactly what the
// reference stores (sscanf with "%lf %s %2d%2d%6lf" on the line with its
// commas made spaces, NAN(...) read by the standard rule), the fields the
// pattern did not reach untouched and secondsOfDay recomputed;
// `typed` holds the leading number's digits when it was read and has a
// digit before its point, and the digits of the time of day when all five
// values were read and hours, minutes and seconds are not negative; the
// rest of `typed` is invalid. When it returns false,
// `fields` is untouched and `typed` invalid.
#include "parse/log_line_parser.h"
#include "common/arithmetic.h"
#include "common/swar_digits.h"
#include "common/not_a_number.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The rest of the line. A NUL byte ends the text: no reader below takes one
// as part of a field, and a number may end just before it.
struct Cursor {
    const char* at;
    const char* end;
};

// How a conversion of the pattern ended: its value read; the pattern
// stopped there (the end of the text, or nothing the conversion can read),
// so that sscanf stores nothing from there on; or a case left to the C
// library.
enum class Field { read, stopped, declined };

// After a number's digits, inside its width, the C library may read on at a
// second point, an exponent or the 'x' of hex ("0x"); at any other
// character the number ends where its digits end.
constexpr std::array<bool, 256> kNumberContinuations = [] {
    std::array<bool, 256> table{};
    for (const char c : {'.', 'e', 'E', 'x', 'X'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

constexpr bool mayContinueNumber(char c)
{
    return kNumberContinuations[static_cast<unsigned char>(c)];
}

// Where a number has no digit yet, these may start "inf", "infinity" or
// "nan".
constexpr bool mayStartWordNumber(char c)
{
    return c == 'i' || c == 'I' || c == 'n' || c == 'N';
}

// A not-a-number read by the standard rule, or where no number but "nan"
// can begin; Field::declined for anything else. Rare: kept out of line, so
// that the common path stays small enough to be inlined where it is used.
[[gnu::cold, gnu::noinline]] Field readNotANumberField(Cursor& c, const char* limit, double& value)
{
    const NanReading nan = readNotANumber(c.at, limit);
    switch (nan.match) {
    case NanReading::Match::word:
    case NanReading::Match::sequence:
        value = nan.value;
        c.at += nan.length;
        return Field::read;
    case NanReading::Match::failure:
        return Field::stopped;
    case NanReading::Match::none:
        break;
    }
    return Field::declined;
}

[[gnu::always_inline]] inline void skipSeparators(Cursor& c)
{
    const char* p = c.at;
    while (p != c.end && isLogBlank(*p)) {
        ++p;
    }
    c.at = p;
}

// At most 19 digits, so the integer cannot wrap; at most 2^53, so it is an
// exact double (kLargestExactInteger), and the division by an exact power
// of ten rounds once: Clinger's fast path.
constexpr int kMaxDigits = 19;

// The byte at `index` (0 to 7) of a word.
constexpr char byteAt(std::uint64_t word, int index)
{
    return static_cast<char>(word >> (8 * index));
}

// The digits of a plain decimal, the point left out.
struct DigitString {
    std::uint64_t mantissa = 0; // wraps past 19 digits; the count then rules it out
    int digits = 0;
    int integerDigits = -1; // -1 until a point is read
};

void appendDigits(DigitString& number, std::uint64_t word, int count)
{
    if (count > 0) {
        number.mantissa = number.mantissa * kPowersOfTen[count] + leadingDigitsValue(word, count);
        number.digits += count;
    }
}

// Reads digits and at most one point from `p` on, not at or past `limit`.
// Eight bytes at a time while the line has eight more to load (`end`): a
// point inside the word is taken out by closing up the bytes behind it,
// so "31.1867," costs one conversion. The rest byte by byte.
[[gnu::always_inline]] inline void readDigitString(const char*& p, const char* limit, const char* end,
                                                   DigitString& number)
{
    while (end - p >= 8) {
        const std::uint64_t word = loadEightChars(p);
        const auto room = static_cast<int>(std::min<std::ptrdiff_t>(limit - p, 8));
        const int run = std::min(leadingDigitCount(word), room);
        if (run == 8) {
            appendDigits(number, word, 8);
            p += 8;
            continue;
        }
        if (number.integerDigits < 0 && run < room && byteAt(word, run) == '.') {
            const std::uint64_t before = firstBytesMask(run);
            const std::uint64_t closed = (word & before) | ((word >> 8) & ~before); // last byte 0: no digit
            const int closedRun = std::min(leadingDigitCount(closed), room - 1);
            number.integerDigits = number.digits + run;
            appendDigits(number, closed, closedRun);
            p += closedRun + 1;
            if (closedRun == 7) {
                continue; // the fraction may go on in the next word
            }
            return;
        }
        appendDigits(number, word, run);
        p += run;
        return;
    }
    for (; p < limit; ++p) {
        if (isDigit(*p)) {
            number.mantissa = number.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            ++number.digits;
        } else if (*p == '.' && number.integerDigits < 0) {
            number.integerDigits = number.digits;
        } else {
            return;
        }
    }
}

// A number without digits (a sign, a point, both or nothing, up to `p`) is
// a matching failure, unless it may be "inf" or "nan"; any other number
// the fast path does not read is left to the C library.
Field unusualNumberEnd(const DigitString& number, const char* p, const char* limit)
{
    if (number.digits > 0) {
        return Field::declined;
    }
    const bool pointRead = number.integerDigits >= 0;
    return (!pointRead && p < limit && mayStartWordNumber(*p)) ? Field::declined : Field::stopped;
}

// Reads [+-]digits[.digits] or [+-].digits, not past `limit`, into
// `value`. The digit string and 10^fractionDigits are both exact doubles,
// so one division rounds correctly, exactly as strtod does. A sign, a point
// or both with no digit are a matching failure; the end of the text is the
// end of the input. `typed` is valid only with a digit before the point:
// the table writer copies the typed text, and printf writes "0.5" for ".5".
[[gnu::always_inline]] inline Field readDecimal(Cursor& c, const char* limit, double& value, TypedNumber& typed)
{
    const char* p = c.at;
    bool negative = false;
    if (p < limit && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    DigitString number;
    readDigitString(p, limit, c.end, number);
    if (number.digits == 0 || number.digits > kMaxDigits || number.mantissa > kLargestExactInteger ||
        (p < limit && mayContinueNumber(*p))) {
        const Field end = unusualNumberEnd(number, p, limit);
        if (end == Field::declined && number.digits == 0) { // "inf" or "nan" may begin at p
            typed.valid = false;
            return readNotANumberField(c, limit, value);
        }
        return end;
    }
    const int integerDigits = number.integerDigits >= 0 ? number.integerDigits : number.digits;
    const double magnitude = static_cast<double>(number.mantissa) / kExactPowersOfTen[number.digits - integerDigits];
    value = negative ? -magnitude : magnitude;
    typed.valid = integerDigits > 0;
    typed.negative = negative;
    typed.digits = number.mantissa;
    typed.fractionDigits = number.digits - integerDigits;
    typed.integerDigits = integerDigits;
    typed.text = (c.end - c.at >= 16) ? c.at : nullptr;
    c.at = p;
    return Field::read;
}

// "%2d": an optional sign and digits, two characters at most. False where
// the pattern stops: no digit, or the end of the text.
[[gnu::always_inline]] inline bool readTwoCharInteger(Cursor& c, std::int32_t& value)
{
    skipSeparators(c);
    if (c.end - c.at >= 2 && isDigit(c.at[0])) { // the usual cases: two digits, or one and no third
        if (isDigit(c.at[1])) {
            value = (c.at[0] - '0') * 10 + (c.at[1] - '0');
            c.at += 2;
        } else {
            value = c.at[0] - '0';
            c.at += 1;
        }
        return true;
    }
    const char* const limit = (c.end - c.at > 2) ? c.at + 2 : c.end;
    const char* p = c.at;
    bool negative = false;
    if (p < limit && (*p == '+' || *p == '-')) {
        negative = (*p == '-');
        ++p;
    }
    if (p == limit || !isDigit(*p)) {
        return false;
    }
    std::int32_t magnitude = 0;
    for (; p < limit && isDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
    }
    value = negative ? -magnitude : magnitude;
    c.at = p;
    return true;
}

// "%2d%2d": four digits in a row, the usual case, at once. Returns how
// many of the two were read.
[[gnu::always_inline]] inline int readHoursAndMinutes(Cursor& c, std::int32_t& hours, std::int32_t& minutes)
{
    skipSeparators(c);
    if (c.end - c.at >= 8) {
        const std::uint64_t word = loadEightChars(c.at);
        if (leadingDigitCount(word) >= 4) {
            const auto digit = [word](int index) { return static_cast<std::int32_t>(byteAt(word, index) - '0'); };
            hours = digit(0) * 10 + digit(1);
            minutes = digit(2) * 10 + digit(3);
            c.at += 4;
            return 2;
        }
    }
    if (!readTwoCharInteger(c, hours)) {
        return 0;
    }
    return readTwoCharInteger(c, minutes) ? 2 : 1;
}

// "%s": a run of characters up to the next separator or the NUL. Empty
// only at the end of the text.
std::string_view readToken(Cursor& c)
{
    const char* const start = c.at;
    const char* p = start;
    while (c.end - p >= 8) {
        const int candidate = firstSeparatorCandidate(loadEightChars(p));
        p += candidate;
        if (candidate < 8) {
            break; // a control character in the token is left to the loop below
        }
    }
    while (p != c.end && *p != '\0' && !isLogBlank(*p)) {
        ++p;
    }
    c.at = p;
    return {start, static_cast<std::size_t>(p - start)};
}

void storeTag(std::string_view tag, const char* lineEnd, SentenceFields& fields)
{
    const std::size_t kept = std::min(tag.size(), std::size_t{SentenceFields::kTagCapacity});
    if (lineEnd - tag.data() >= SentenceFields::kTagCapacity) {
        // One fixed-size copy beats a call; the terminator cuts it to size.
        std::memcpy(fields.tag, tag.data(), SentenceFields::kTagCapacity);
    } else {
        std::memcpy(fields.tag, tag.data(), kept);
    }
    fields.tag[kept] = '\0';
}

// hours * 3600 + minutes * 60 + seconds on the digits, where all three
// were read and none is negative (seconds read as a not-a-number have no
// digits to sum): at most 362,340 + 999,999 with five decimals, far
// inside 64 bits.
void setTypedSecondsOfDay(const TimeOfDayFields& time, TypedNumber& sum)
{
    if (time.stored != 3 || time.hours < 0 || time.minutes < 0 || time.typedSeconds.negative ||
        std::isnan(time.seconds)) {
        return;
    }
    const TypedNumber& seconds = time.typedSeconds;
    const auto wholeMinutes = static_cast<std::uint64_t>(time.hours) * 3600 +
                              static_cast<std::uint64_t>(time.minutes) * 60;
    sum.valid = true;
    sum.negative = false;
    sum.digits = wholeMinutes * kPowersOfTen[seconds.fractionDigits] + seconds.digits;
    sum.fractionDigits = seconds.fractionDigits;
    sum.text = nullptr;
}

// Runs " %2d%2d%6lf" from `c` on and sets time.stored, how many of the
// three values sscanf stores (0 to 3); false where the line is declined.
[[gnu::always_inline]] inline bool scanTimeOfDay(Cursor c, TimeOfDayFields& time)
{
    const int timeParts = readHoursAndMinutes(c, time.hours, time.minutes);
    if (timeParts < 2) {
        time.stored = timeParts;
        return true;
    }
    skipSeparators(c);
    const char* const secondsLimit = (c.end - c.at > 6) ? c.at + 6 : c.end;
    const Field seconds = readDecimal(c, secondsLimit, time.seconds, time.typedSeconds);
    time.stored = seconds == Field::read ? 3 : 2;
    return seconds != Field::declined;
}

// The values sscanf stores, in the pattern's order, before any is stored;
// the leading number's typed digits go straight to the caller's TypedLine.
struct ScannedLine {
    double leadingValue;
    std::string_view tag;
    TimeOfDayFields time;
    int stored; // how many of the five values sscanf stores
};

// Sets how many values sscanf stores when a conversion ends as `field`
// after `before` values were read; false (declined) for Field::declined.
constexpr bool countStored(ScannedLine& line, Field field, int before)
{
    line.stored = field == Field::read ? before + 1 : before;
    return field != Field::declined;
}

// Runs the pattern over the line and sets line.stored, how many values
// sscanf stores (0 to 5); false where the line is declined.
[[gnu::always_inline]] inline bool scanLine(Cursor c, ScannedLine& line, TypedNumber& typedLeading)
{
    skipSeparators(c);
    const Field leading = readDecimal(c, c.end, line.leadingValue, typedLeading);
    if (leading != Field::read) {
        return countStored(line, leading, 0);
    }

    skipSeparators(c);
    line.tag = readToken(c);
    if (line.tag.empty()) {
        line.stored = 1;
        return true;
    }

    const bool scanned = scanTimeOfDay(c, line.time);
    line.stored = 2 + line.time.stored;
    return scanned;
}

// The time fields scanned into the record, the others left as they were.
[[gnu::always_inline]] inline void storeTimeFields(const TimeOfDayFields& time, SentenceFields& fields)
{
    switch (time.stored) {
    case 3:
        fields.seconds = time.seconds;
        [[fallthrough]];
    case 2:
        fields.minutes = time.minutes;
        [[fallthrough]];
    case 1:
        fields.hours = time.hours;
        break;
    default:
        break;
    }
}

// The first `line.stored` values into the record, the others left as they were.
[[gnu::always_inline]] inline void storeFields(const ScannedLine& line, const char* lineEnd, SentenceFields& fields)
{
    if (line.stored >= 2) {
        storeTimeFields(line.time, fields);
        storeTag(line.tag, lineEnd, fields);
    }
    if (line.stored >= 1) {
        fields.leadingValue = line.leadingValue;
    }
    fields.secondsOfDay = computeSecondsOfDay(fields);
}

// parseLogLineFast, with where the tag was read; a caller that does not
// ask for it gets the same code without it.
[[gnu::always_inline]] inline bool parseLineFast(std::string_view line, SentenceFields& fields, TypedLine& typed,
                                                 std::string_view& tagRead)
{
    typed.leadingValue.valid = false;
    typed.secondsOfDay.valid = false;
    tagRead = {};
    const Cursor c{line.data(), line.data() + line.size()};
    ScannedLine scanned; // filled as far as scanned.stored says
    if (!scanLine(c, scanned, typed.leadingValue)) {
        typed.leadingValue.valid = false;
        return false;
    }
    storeFields(scanned, c.end, fields);
    setTypedSecondsOfDay(scanned.time, typed.secondsOfDay);
    if (scanned.stored >= 2) {
        tagRead = scanned.tag;
    }
    return true;
}

} // namespace

bool parseLogLineFast(std::string_view line, SentenceFields& fields, TypedLine& typed)
{
    std::string_view tagRead;
    return parseLineFast(line, fields, typed, tagRead);
}

bool parseLogLineFast(std::string_view line, SentenceFields& fields, TypedLine& typed, std::string_view& tagRead)
{
    return parseLineFast(line, fields, typed, tagRead);
}

bool scanTimeOfDayFast(std::string_view rest, TimeOfDayFields& time)
{
    return scanTimeOfDay(Cursor{rest.data(), rest.data() + rest.size()}, time);
}

void storeTimeOfDay(const TimeOfDayFields& time, SentenceFields& fields, TypedNumber& typedSecondsOfDay)
{
    typedSecondsOfDay.valid = false;
    storeTimeFields(time, fields);
    fields.secondsOfDay = computeSecondsOfDay(fields);
    setTypedSecondsOfDay(time, typedSecondsOfDay);
}
