// convertTimeLineFast: the common line shape from its bytes to its row;
// convertStampedLineFast (its contract at the end): the other lines that
// begin alike.
//
// Input: any bytes. Accepts only a line of at
// least kTimeLineBytes bytes that starts
//     I.F S T S hhmmss.s E     or
//     I.F S T S hhmmss E       or, as in GSV sentences,
//     I.F S T S h S m S ss E    which "%2d%2d%6lf" reads as three counts
// I: 1 to 10 digits, the first not 0, below 2^33; F: 1 to 6 digits;
// S: one ',' or ' '; T: '$' and at most six more characters, none of them
// a comma or a byte below '!' (a blank, a control character, NUL);
// hhmmss: six digits; s: 1 to 3 digits; h, m: one digit each; ss: one or
// two digits; E: ',', ' ', '*', '\r' or '\n'. The rest of the line is not
// read.
// Guarantee: when it returns non-zero, `row` is what convertLineReference
// writes, and the record, once filled from the kept bytes, what
// parseLogLineReference stores:
// - I.F, ss.s and ss are plain decimals ended by a character that cannot
//   continue them, ss.s within the six characters of "%6lf"; h and m end at
//   a separator, inside the two characters of "%2d"; each value is
//   its digits over 10^decimals, both exact doubles, so the one division
//   rounds as strtod does (Clinger's fast path, as in the general parser);
// - the leading value is written from its typed digits under
//   formatFixed3TypedFast's proof (below 2^33, at most six decimals, no
//   exact half); an exact half is decided on the exact binary value in
//   integer arithmetic (exactHalfRoundsUp); a raise that carries is
//   written from the digits' value;
// - seconds of day has non-negative fields and at most three decimals, so
//   the binary sum rounds to its sum on the digits exactly.
// The digit runs are counted on one mask of the line's first bytes
// (digit_mask.h), and runs of up to eight digits are read by Lemire's SWAR
// technique (swar_digits.h).
// The record is filled from the kept bytes by the same shape reading, so
// it is the record the line would have given at once.
// When it returns 0, `state` is untouched and `row` holds nothing.
#include "convert/line_conversion.h"
#include "parse/log_line_parser.h"
#include "format/table_format.h"
#include "common/arithmetic.h"
#include "common/digit_mask.h"
#include "common/swar_digits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The shape lies in the first 41 bytes at most (18 for I.F S, 8 for T S,
// then 15 from hhmmss up to the last byte of the word that holds s), so
// every eight-byte load below stays inside them, and the digit mask covers
// them all. h S m S ss E needs 12 bytes from h.
static_assert(kTimeLineBytes == 18 + 8 + 15 && kTimeLineBytes == kDigitMaskBytes);


// Sets of characters below 64, one bit each, tested without branches:
// which separator a line has varies from line to line.
template <char... Characters>
constexpr std::uint64_t kCharacterSet = ((std::uint64_t{1} << Characters) | ...);

constexpr bool inCharacterSet(std::uint64_t set, char c)
{
    const auto code = static_cast<unsigned char>(c);
    return (code < 64) & (((set >> (code & 63)) & 1) != 0);
}

constexpr bool isFieldSeparator(char c) { return inCharacterSet(kCharacterSet<',', ' '>, c); }

// Characters that cannot continue a number and stop "%6lf" as they stop
// the C library.
constexpr bool endsSeconds(char c) { return inCharacterSet(kCharacterSet<',', ' ', '*', '\r', '\n'>, c); }

// The length of the run of digits that starts at byte `at` of the line,
// read off its digit mask.
int digitRunAt(std::uint64_t digits, int at) { return std::countr_zero(~digits >> at); }

// Eight characters as one number in which the first is the most
// significant: texts of equal length then compare as their numbers do.
constexpr std::uint64_t textOrderKey(const char* text)
{
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) {
        key = (key << 8) | static_cast<unsigned char>(text[i]);
    }
    return key;
}

// kTypedIntegerLimit's ten digits as text.
constexpr std::array<char, kTypedIntegerDigits> kTypedLimitText = [] {
    std::array<char, kTypedIntegerDigits> text{};
    std::uint64_t rest = kTypedIntegerLimit;
    for (int i = kTypedIntegerDigits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return text;
}();

// Ten digits below kTypedIntegerLimit, compared as text.
bool tenDigitsBelowTypedLimit(const char* text)
{
    constexpr std::uint64_t kLimitKey = textOrderKey(kTypedLimitText.data());
    const std::uint64_t key = __builtin_bswap64(loadEightChars(text)); // the first character on top
    if (key != kLimitKey) {
        return key < kLimitKey;
    }
    return text[8] < kTypedLimitText[8] || (text[8] == kTypedLimitText[8] && text[9] < kTypedLimitText[9]);
}

// Where the parts of the line lie.
struct TimeLineShape {
    int integerDigits;
    int fractionDigits;
    int tagLength;
    bool counts;               // h S m S ss, not hhmmss.s
    int secondsFractionDigits; // of hhmmss.s
    int countSecondsDigits;    // of h S m S ss
};

int tagOffset(const TimeLineShape& shape) { return shape.integerDigits + shape.fractionDigits + 2; }
int timeOffset(const TimeLineShape& shape) { return tagOffset(shape) + shape.tagLength + 1; }

// Reads T S at `text`, T being 1 to 7 bytes none of which is a comma or
// below '!': its length, 0 if it is not there. The common shape's T also
// begins with '$'.
int readTag(const char* text)
{
    const int length = firstSeparatorCandidate(loadEightChars(text));
    return (length < 8 && isFieldSeparator(text[length])) ? length : 0;
}

// hhmmss.s E or hhmmss E at byte `time` of the line.
bool findClockTime(const char* text, std::uint64_t digits, int time, TimeLineShape& shape)
{
    if (((digits >> time) & 0x3F) != 0x3F) {
        return false;
    }
    if (text[time + 6] != '.') {
        shape.secondsFractionDigits = 0;
        return endsSeconds(text[time + 6]);
    }
    shape.secondsFractionDigits = digitRunAt(digits, time + 7);
    return shape.secondsFractionDigits > 0 && shape.secondsFractionDigits <= 3 &&
           endsSeconds(text[time + 7 + shape.secondsFractionDigits]);
}

// h S m S ss E at byte `time` of the line.
bool findCountsTime(const char* text, std::uint64_t digits, int time, TimeLineShape& shape)
{
    if (((digits >> time) & 0b101) != 0b101 || !isFieldSeparator(text[time + 1]) ||
        !isFieldSeparator(text[time + 3])) {
        return false;
    }
    shape.counts = true;
    shape.countSecondsDigits = digitRunAt(digits, time + 4);
    return shape.countSecondsDigits > 0 && shape.countSecondsDigits <= 2 &&
           endsSeconds(text[time + 4 + shape.countSecondsDigits]);
}

// What the first kTimeLineBytes bytes of a line are.
enum class LineStart {
    other,     // not I.F S T S
    timeLine,  // the common shape
    timestamp, // I.F S T S, then not the common shape
};

// Checks the shape on the first kTimeLineBytes bytes of `text`.
[[gnu::always_inline]] inline LineStart findTimeLine(const char* text, TimeLineShape& shape)
{
    const std::uint64_t digits = digitMaskFast(text);
    const int integerDigits = digitRunAt(digits, 0);
    if (integerDigits == 0 || integerDigits > kTypedIntegerDigits || text[0] == '0' || text[integerDigits] != '.' ||
        (integerDigits == kTypedIntegerDigits && !tenDigitsBelowTypedLimit(text))) {
        return LineStart::other;
    }
    const int fractionDigits = digitRunAt(digits, integerDigits + 1);
    if (fractionDigits == 0 || fractionDigits > kMaxTypedFractionDigits || !isFieldSeparator(text[integerDigits + 1 + fractionDigits])) {
        return LineStart::other;
    }
    shape.integerDigits = integerDigits;
    shape.fractionDigits = fractionDigits;
    shape.tagLength = readTag(text + tagOffset(shape));
    if (shape.tagLength == 0) {
        return LineStart::other;
    }
    if (text[tagOffset(shape)] != '$') {
        return LineStart::timestamp;
    }
    const int time = timeOffset(shape);
    shape.counts = false;
    return (findClockTime(text, digits, time, shape) || findCountsTime(text, digits, time, shape)) ? LineStart::timeLine
                                                                                                  : LineStart::timestamp;
}

// The value of `count` (1 to 8) digits at `text`.
std::uint64_t digitsValue(const char* text, int count) { return leadingDigitsValue(loadEightChars(text), count); }

std::uint64_t integerPart(const char* text, const TimeLineShape& shape)
{
    const int integerDigits = shape.integerDigits;
    return integerDigits <= 8 ? digitsValue(text, integerDigits)
                              : digitsValue(text, 8) * kPowersOfTen[integerDigits - 8] +
                                    digitsValue(text + 8, integerDigits - 8);
}

// All the digits of I.F as one integer: below 2^33 * 10^6 < 2^53.
std::uint64_t timestampDigits(const char* text, const TimeLineShape& shape)
{
    return integerPart(text, shape) * kPowersOfTen[shape.fractionDigits] +
           digitsValue(text + shape.integerDigits + 1, shape.fractionDigits);
}

// I.F as the double strtod reads: its digits over 10^decimals, both exact,
// so the one division rounds as strtod does.
double timestampValue(const char* text, const TimeLineShape& shape)
{
    return static_cast<double>(timestampDigits(text, shape)) / kExactPowersOfTen[shape.fractionDigits];
}

// The leading value and the tag of I.F S T S, as "%lf" and "%s" store them.
void storeStamp(const char* text, const TimeLineShape& shape, SentenceFields& fields)
{
    fields.leadingValue = timestampValue(text, shape);
    std::memcpy(fields.tag, text + tagOffset(shape), 8);
    fields.tag[shape.tagLength] = '\0';
}

// The record parseLogLineReference fills from a line of the shape.
void storeTimeLine(const char* text, const TimeLineShape& shape, SentenceFields& fields)
{
    const char* const time = text + timeOffset(shape);
    const int secondsFractionDigits = shape.secondsFractionDigits;
    storeStamp(text, shape, fields);
    if (shape.counts) {
        fields.hours = time[0] - '0';
        fields.minutes = time[2] - '0';
        fields.seconds = static_cast<double>(digitsValue(time + 4, shape.countSecondsDigits));
        fields.secondsOfDay = computeSecondsOfDay(fields);
        return;
    }
    fields.hours = static_cast<std::int32_t>(digitsValue(time, 2));
    fields.minutes = static_cast<std::int32_t>(digitsValue(time + 2, 2));
    std::uint64_t secondsDigits = digitsValue(time + 4, 2);
    if (secondsFractionDigits > 0) {
        secondsDigits = secondsDigits * kPowersOfTen[secondsFractionDigits] + digitsValue(time + 7, secondsFractionDigits);
    }
    fields.seconds = static_cast<double>(secondsDigits) / kExactPowersOfTen[secondsFractionDigits];
    fields.secondsOfDay = computeSecondsOfDay(fields);
}

// I.F is an exact half: its last decimal is a 5 in the fourth place. The
// double x that stands for it lies within half a unit in the last place of
// it, above or below, and the reference raises the third decimal when x's
// 17-significant-digit form is at least I.F, that is when
//     x >= I.F - unit / 2,   unit = 10^(k-17)
// for the k integer digits of I.F (k <= 10: I.F is a multiple of unit).
// With x = m * 2^-s (20 <= s <= 52 for 1 <= x < 2^33) and N the digits of
// I.F, the difference times 2 * 10^(17-k) * 2^s is an integer:
//     2 * (m * 10^f - N * 2^s) * 10^(17-k-f) + 2^s.
// m * 10^f - N * 2^s is x - I.F in units of 10^-f * 2^-s, at most 10^f / 2
// in size, so 64-bit arithmetic that wraps gives it exactly, and the whole
// stays within 10^16 + 2^52. It is never 0 (no tie): 17-k-f >= 1 puts a
// factor 5 in the first term that 2^s lacks.
[[gnu::noinline, gnu::cold]] bool exactHalfRoundsUp(const char* text, const TimeLineShape& shape)
{
    const int fractionDigits = shape.fractionDigits;
    const std::uint64_t digits = timestampDigits(text, shape);
    const double value = timestampValue(text, shape);
    const DecodedDouble decoded = decodeDouble(value); // positive and normal
    const int shift = decoded.shift();
    const std::uint64_t m = decoded.significand();
    const auto difference = static_cast<std::int64_t>(m * kPowersOfTen[fractionDigits] - (digits << shift));
    const auto scale = static_cast<std::int64_t>(kPowersOfTen[kSignificantDigits - shape.integerDigits - fractionDigits]);
    return 2 * difference * scale + (std::int64_t{1} << shift) > 0;
}

// Whether I.F, written with three decimals, has its third decimal raised.
[[gnu::always_inline]] inline bool timestampRoundsUp(const char* text, const TimeLineShape& shape)
{
    if (shape.fractionDigits <= 3) {
        return false;
    }
    // The decimals past the third against "5", "50" or "500", compared as
    // text: digits of equal length compare as their numbers do.
    const int restDigits = shape.fractionDigits - 3;
    const int unusedBits = 64 - 8 * restDigits;
    const std::uint64_t rest = __builtin_bswap64(loadEightChars(text + shape.integerDigits + 4)) >> unusedBits;
    const std::uint64_t halfStep = textOrderKey("50000000") >> unusedBits;
    if (rest == halfStep) {
        return exactHalfRoundsUp(text, shape);
    }
    return rest > halfStep;
}

// The leading number right-aligned with three decimals: I, the point and
// F's first three decimals copied (zeros added), the last raised where the
// rounding says so. A raise that carries is written from the digits'
// value instead.
[[gnu::always_inline]] inline char* writeTimestamp(const char* text, const TimeLineShape& shape, char* out)
{
    const int pointAt = shape.integerDigits;
    const int length = pointAt + 4;
    char* const start = out + std::max(kFieldWidth - length, 0);
    std::memcpy(out, &kEightSpaces, 8);
    std::memcpy(out + 8, &kEightSpaces, 8);
    std::memcpy(start, text, 16); // past the field: overwritten by the rest of the row
    for (int decimal = shape.fractionDigits; decimal < 3; ++decimal) {
        start[pointAt + 1 + decimal] = '0';
    }
    // Half the lines round up, at random: added, not branched on.
    const bool roundsUp = timestampRoundsUp(text, shape);
    char& last = start[pointAt + 3];
    if (roundsUp & (last == '9')) {
        const std::uint64_t thousandths = integerPart(text, shape) * 1000 + digitsValue(text + pointAt + 1, 3);
        return writeFixedThousandths(false, thousandths + 1, out);
    }
    last = static_cast<char>(last + (roundsUp ? 1 : 0));
    return start + length;
}

// hours * 3600 + minutes * 60 + whole seconds of h S m S ss, on the digits.
std::uint32_t countsWholeSeconds(const char* time, const TimeLineShape& shape)
{
    const auto hours = static_cast<std::uint32_t>(time[0] - '0');
    const auto minutes = static_cast<std::uint32_t>(time[2] - '0');
    return hours * 3600 + minutes * 60 + static_cast<std::uint32_t>(digitsValue(time + 4, shape.countSecondsDigits));
}

// The same of hhmmss. Each digit's value in its byte, then each byte plus
// ten times the one before: bytes 0, 2 and 4 hold hh, mm and ss (at most
// 99, no carries between them; what the bytes past ss get does not matter).
std::uint32_t clockWholeSeconds(const char* time)
{
    const std::uint64_t values = loadEightChars(time) ^ kEightZeros;
    const std::uint64_t pairs = values * 10 + (values >> 8);
    const auto pairAt = [pairs](int at) { return static_cast<std::uint32_t>((pairs >> (8 * at)) & 0xFF); };
    return pairAt(0) * 3600 + pairAt(2) * 60 + pairAt(4);
}

// Whole seconds (below 10^8) as the field's first eight characters: the
// zeros in front made spaces, the last one kept.
std::uint64_t wholeSecondsText(std::uint32_t wholeSeconds)
{
    const std::uint64_t digits = eightDigitsText(wholeSeconds);
    const int zerosInFront = std::min(std::countr_zero(digits ^ kEightZeros) / 8, 7);
    return digits ^ (kZeroToSpace & firstBytesMask(zerosInFront));
}

// The sentences of one second share their hhmmss: the text of the last one
// is kept and used again.
std::uint64_t clockWholeSecondsText(const char* time, std::uint64_t& lastClock, std::uint64_t& lastClockText)
{
    const std::uint64_t clock = loadEightChars(time) & 0xFFFFFFFFFFFFULL; // six digits: never 0
    if (clock != lastClock) {
        lastClock = clock;
        lastClockText = wholeSecondsText(clockWholeSeconds(time));
    }
    return lastClockText;
}

// The three decimals of hhmmss.s, zeros added, in a word's low three bytes.
std::uint64_t secondsDecimalsText(const char* time, const TimeLineShape& shape)
{
    if (shape.counts) {
        return 0x303030;
    }
    const std::uint64_t typedMask = (std::uint64_t{1} << (8 * shape.secondsFractionDigits)) - 1;
    return (loadEightChars(time + 7) & typedMask) | (0x303030 & ~typedMask);
}

// Seconds of day right-aligned with three decimals: the whole seconds, the
// point and the decimals as typed. With fields that are non-negative and
// at most three decimals, the binary sum is exactly this number.
char* writeSecondsOfDay(const char* time, const TimeLineShape& shape, std::uint64_t& lastClock,
                        std::uint64_t& lastClockText, char* out)
{
    const std::uint64_t whole = shape.counts ? wholeSecondsText(countsWholeSeconds(time, shape))
                                             : clockWholeSecondsText(time, lastClock, lastClockText);
    storeEightChars(whole, out);
    storeEightChars((secondsDecimalsText(time, shape) << 8) | '.', out + 8); // the caller leaves room past the field
    static_assert(kFieldWidth == 12);
    return out + kFieldWidth;
}

// Whether " %2d" stops at once at `rest` (a line's bytes after T S,
// readable for two bytes, a NUL past the line's end): after at most one
// blank, a byte that neither is blank nor can begin an integer. About half
// stamped lines of real logs ("$IIHDT,,T", "$GPGSA,A,3") are settled by
// this; the rest go to the scanner.
bool restSetsNoTime(const char* rest)
{
    const char first = isLogBlank(rest[0]) ? rest[1] : rest[0];
    return !isLogBlank(first) && !isDigit(first) && first != '+' && first != '-';
}

// A line that begins I.F S T S (read into `shape`) and goes on otherwise
// than the common shape, from `text`, readable for kTimeLineBytes bytes:
// see convertStampedLineFast. Inline: a third or more of the lines of
// real logs are such lines.
[[gnu::always_inline]] inline std::size_t convertStampedLine(const char* text, std::size_t size,
                                                             const TimeLineShape& shape, ConversionState& state,
                                                             char* row);

// The same for a line shorter than kTimeLineBytes, read from a copy
// padded with NULs.
[[gnu::noinline]] std::size_t convertShortStampedLine(std::string_view line, ConversionState& state, char* row);

} // namespace

// The parts of a ConversionState that the fast paths use.
struct ConversionStateAccess {
    static ConversionState::TimeLineCache& timeLine(ConversionState& state) { return state.timeLine_; }
    static ColumnText& leadingText(ConversionState& state) { return state.leadingText_; }
    static ColumnText& secondsText(ConversionState& state) { return state.secondsText_; }
    // The time fields, filled from a kept line of the common shape first.
    static SentenceFields& timeFields(ConversionState& state) { return state.currentTimeFields(); }
    // The record whose time fields a line is about to set all three of: a
    // kept line of the common shape, whose fields that line and a stamp
    // would all replace, is dropped.
    static SentenceFields& replacedTimeFields(ConversionState& state)
    {
        state.timeLine_.timeLinePending = false;
        return state.fields_;
    }
    static const ConversionState::LastRow& lastRow(const ConversionState& state) { return state.lastRow_; }
    static void keepRow(ConversionState& state, const char* row, std::size_t length) { state.keepRow(row, length); }
};

namespace {

// The row of a line of the common shape; its first bytes kept.
[[gnu::always_inline]] inline std::size_t writeTimeLine(const char* text, const TimeLineShape& shape,
                                                        ConversionState& state, char* row)
{
    ConversionState::TimeLineCache& cache = ConversionStateAccess::timeLine(state);
    std::memcpy(cache.pendingTimeLine, text, kTimeLineBytes);
    cache.timeLinePending = true;
    cache.stampPending = false; // this line sets the leading value and the tag too

    char* end = writeTimestamp(text, shape, row);
    *end++ = ' ';
    end = writeSecondsOfDay(text + timeOffset(shape), shape, cache.lastClock, cache.lastClockText, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - row);
}

std::size_t convertStampedLine(const char* text, std::size_t size, const TimeLineShape& shape, ConversionState& state,
                               char* row)
{
    TimeOfDayFields time; // time.stored: 0
    const char* const rest = text + timeOffset(shape);
    if (!restSetsNoTime(rest) && !scanTimeOfDayFast({rest, static_cast<std::size_t>(text + size - rest)}, time)) {
        return 0;
    }
    char* end = writeTimestamp(text, shape, row);
    *end++ = ' ';
    // The time fields now (the leading value and the tag are kept as the
    // line's bytes, for when a later line needs the record). Where the line
    // sets none of them, they and the second column stay as the last row
    // has them, a line of the common shape still holding them perhaps.
    const ConversionState::LastRow& last = ConversionStateAccess::lastRow(state);
    constexpr std::size_t kSecondColumn = 1 + kFieldWidth + 1; // " " + the field + "\n"
    if (time.stored == 0 && last.length != 0 && last.bytes[last.length - kSecondColumn] == ' ') {
        // A field of exactly kFieldWidth characters, then the line feed.
        std::memcpy(end, last.bytes + last.length - kSecondColumn + 1, kFieldWidth + 1);
        end += kFieldWidth + 1;
    } else {
        SentenceFields& fields = time.stored == 3 ? ConversionStateAccess::replacedTimeFields(state)
                                                  : ConversionStateAccess::timeFields(state);
        TypedNumber typedSecondsOfDay;
        storeTimeOfDay(time, fields, typedSecondsOfDay);
        end = writeValue(typedSecondsOfDay, fields.secondsOfDay, ConversionStateAccess::secondsText(state), end);
        *end++ = '\n';
    }
    ConversionState::TimeLineCache& cache = ConversionStateAccess::timeLine(state);
    std::memcpy(cache.pendingStamp, text, kTimeLineBytes);
    cache.stampPending = true;
    return static_cast<std::size_t>(end - row);
}

std::size_t convertShortStampedLine(std::string_view line, ConversionState& state, char* row)
{
    if (line.empty() || static_cast<unsigned char>(line.front() - '1') >= 9) {
        return 0;
    }
    char padded[kTimeLineBytes] = {};
    std::memcpy(padded, line.data(), line.size());
    TimeLineShape shape{};
    if (findTimeLine(padded, shape) != LineStart::timestamp) {
        return 0;
    }
    return convertStampedLine(padded, line.size(), shape, state, row);
}

} // namespace

std::size_t convertTimeLineFast(std::string_view line, ConversionState& state, char* row)
{
    TimeLineShape shape{};
    if (line.size() < kTimeLineBytes || findTimeLine(line.data(), shape) != LineStart::timeLine) {
        return 0;
    }
    const std::size_t length = writeTimeLine(line.data(), shape, state, row);
    ConversionStateAccess::keepRow(state, row, length);
    return length;
}

// convertStampedLineFast: the other lines that begin as the common shape.
//
// Input: any bytes. Accepts only a line whose text (up to its end or its
// first NUL) starts
//     I.F S T S R
// I.F and S as in the common shape; T: 1 to 7 characters, none of them a
// comma or a byte below '!' (the common shape's T is one of these); R: the
// rest of the line, which is not of the common shape (else that path
// takes the line) and which scanTimeOfDayFast takes. Logs of instruments
// (HDT, VTG, MWV, XTE sentences) and receivers' GSA, GLL and AIVDM lines
// are mostly such lines.
// Guarantee: when it returns non-zero, `row` is what convertLineReference
// writes and the record what parseLogLineReference stores:
// - "%lf" reads I.F and "%s" reads T, as on the common shape: I.F ends at
//   S, T is a whole token that fits the record's tag;
// - the rest of the pattern, " %2d%2d%6lf", runs on R as parseLogLineFast
//   runs it after a tag (scanTimeOfDayFast, storeTimeOfDay), under that
//   parser's guarantee, with the same typed time of day; where R's first
//   bytes settle that " %2d" stores nothing (restSetsNoTime: "%2d" meets a
//   byte that begins no integer, a NUL ending the text), no scan is needed;
// - I.F is the double of its digits over 10^decimals, both exact (Clinger's
//   fast path), and is written as the common shape writes it; the leading
//   value and the tag reach the record from the kept bytes, as there;
// - where R sets no time field, the second column is the last row's: the
//   record's time fields are those that row was written from, and every
//   row's second column is the record's seconds of day. Each function here
//   that takes a line keeps its row, as convertLine does (keepRow).
// A line shorter than kTimeLineBytes is read from a copy padded with NULs,
// which end its text where the line ends: every byte the shape checks lies
// inside the line or is such a NUL, which no part of I.F S T S accepts.
// When it returns 0, `state` is untouched and `row` holds nothing.
std::size_t convertStampedLineFast(std::string_view line, ConversionState& state, char* row)
{
    std::size_t length = 0;
    if (line.size() < kTimeLineBytes) {
        length = convertShortStampedLine(line, state, row);
    } else if (TimeLineShape shape{}; findTimeLine(line.data(), shape) == LineStart::timestamp) {
        length = convertStampedLine(line.data(), line.size(), shape, state, row);
    }
    if (length != 0) {
        ConversionStateAccess::keepRow(state, row, length);
    }
    return length;
}

std::size_t convertTimeOrStampedLineFast(std::string_view line, ConversionState& state, char* row)
{
    // Both shapes begin with a digit 1 to 9: most other lines end here.
    if (line.empty() || static_cast<unsigned char>(line.front() - '1') >= 9) {
        return 0;
    }
    std::size_t length = 0;
    TimeLineShape shape{};
    if (line.size() < kTimeLineBytes) {
        length = convertShortStampedLine(line, state, row);
    } else if (const LineStart start = findTimeLine(line.data(), shape); start == LineStart::timeLine) {
        length = writeTimeLine(line.data(), shape, state, row);
    } else if (start == LineStart::timestamp) {
        length = convertStampedLine(line.data(), line.size(), shape, state, row);
    }
    if (length != 0) {
        ConversionStateAccess::keepRow(state, row, length);
    }
    return length;
}

SentenceFields& ConversionState::currentRecord()
{
    // The kept lines passed these checks when they were converted; a kept
    // stamp is the later line of the two.
    TimeLineShape shape{};
    if (timeLine_.timeLinePending && findTimeLine(timeLine_.pendingTimeLine, shape) == LineStart::timeLine) {
        storeTimeLine(timeLine_.pendingTimeLine, shape, fields_);
    }
    if (timeLine_.stampPending && findTimeLine(timeLine_.pendingStamp, shape) == LineStart::timestamp) {
        storeStamp(timeLine_.pendingStamp, shape, fields_);
    }
    timeLine_.timeLinePending = false;
    timeLine_.stampPending = false;
    return fields_;
}

SentenceFields& ConversionState::currentTimeFields()
{
    if (timeLine_.timeLinePending) {
        TimeLineShape shape{};
        if (findTimeLine(timeLine_.pendingTimeLine, shape) == LineStart::timeLine) {
            storeTimeLine(timeLine_.pendingTimeLine, shape, fields_); // a kept stamp sets its leading value and tag later
        }
        timeLine_.timeLinePending = false;
    }
    return fields_;
}
