#include "io/long_line_summary.h"

#include "common/arithmetic.h"

#include <algorithm>

namespace {

using Summary = LongLineSummary;
using Phase = LongLineSummary::Phase;

// Counts past these are beyond any file; they only must not wrap. An
// exponent that large puts the value past inf or 0 whatever the counts add.
constexpr std::uint64_t kCountLimit = 1'000'000'000'000'000ULL;
// An exponent below 10^17 can take one more digit and stays below 10^18, so adding four times a
// count of at most 10^15 still fits a signed 64-bit integer.
constexpr std::uint64_t kExponentSaturation = 100 * kCountLimit;

constexpr char lowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool isHexLetter(char c)
{
    return lowerCase(c) >= 'a' && lowerCase(c) <= 'f';
}

void emit(Summary& s, char c)
{
    // Characters past the capacity are dropped silently, so length never runs beyond the text.
    if (s.length < Summary::kCapacity) {
        s.text[s.length++] = c;
    }
}

void emitText(Summary& s, std::string_view text)
{
    for (const char c : text) {
        emit(s, c);
    }
}

void count(std::uint64_t& counter)
{
    if (counter < kCountLimit) {
        ++counter;
    }
}

// One character of the number as scanf collects it.
void takeNumberCharacter(Summary& s, char c)
{
    // Counted even when the character is not copied: finishNumber compares this length with the
    // limit to decide whether the copy is complete.
    ++s.numberLength;
    if (s.numberLength <= Summary::kVerbatimNumber) {
        emit(s, c);
    }
}

void takeMantissaDigit(Summary& s, char c)
{
    if (!s.gotDot) {
        count(s.integerDigits);
    }
    const bool zero = c == '0';
    if (!s.nonZeroSeen) {
        if (zero) {
            count(s.leadingZeros);
            return;
        }
        s.nonZeroSeen = true;
    }
    const std::size_t kept = s.hex ? Summary::kKeptSignificantHexDigits : Summary::kKeptSignificantDigits;
    if (s.significantCount < kept) {
        s.significant[s.significantCount++] = lowerCase(c);
    } else if (!zero) {
        s.sticky = true;
    }
}

void takeExponentDigit(Summary& s, char c)
{
    s.exponentHasDigits = true;
    if (s.exponent < kExponentSaturation) {
        s.exponent = s.exponent * 10 + static_cast<std::uint64_t>(c - '0');
    }
}

// The exponent of 0.DIGITS (decimal) or 0x0.DIGITS (binary), clamped.
std::int64_t foldedExponent(const Summary& s)
{
    // 000123.45 has 6 integer digits and 3 leading zeros, giving 0.12345e3; 0.0012 has 1 and 3,
    // giving 0.12e-2.
    std::int64_t folded = static_cast<std::int64_t>(s.integerDigits) - static_cast<std::int64_t>(s.leadingZeros);
    if (s.hex) {
        // A hex digit is worth four bits, and the exponent after 'p' counts powers of two.
        folded *= 4;
    }
    if (s.exponentHasDigits) {
        const auto written = static_cast<std::int64_t>(s.exponent);
        folded += s.exponentNegative ? -written : written;
    }
    return std::clamp(folded, -Summary::kExponentLimit, Summary::kExponentLimit);
}

void emitNumber(Summary& s, std::int64_t value)
{
    char digits[24];
    std::size_t n = 0;
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    // Digits come out lowest first and are written in reverse; testing at the end gives a zero its
    // one digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        emit(s, '-');
    }
    while (n > 0) {
        emit(s, digits[--n]);
    }
}

// A payload as hex digits.
void emitHex(Summary& s, std::uint64_t value)
{
    char digits[16];
    std::size_t n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % 16];
        value /= 16;
    } while (value != 0);
    while (n > 0) {
        emit(s, digits[--n]);
    }
}

// nan(...) too long to copy: the same NaN in a few characters, or, unclosed,
// an unclosed one, which no conversion matches either.
void finishNanSequence(Summary& s)
{
    emitText(s, "nan(");
    if (!s.nanClosed) {
        return;
    }
    const std::uint64_t payload = s.nanPayload.bits();
    if (payload != 0) {
        emitText(s, "0x");
        emitHex(s, payload);
    } else {
        emit(s, '_');
    }
    emit(s, ')');
}

// A number longer than its verbatim copy is written again in the short form.
void finishNumber(Summary& s)
{
    if (s.numberLength <= Summary::kVerbatimNumber) {
        return;
    }
    // Rewinds over the verbatim copy, sign included, so a minus has to be written again. Nothing
    // after the number has been emitted yet.
    s.length = s.numberStart;
    if (s.negative) {
        emit(s, '-');
    }
    if (s.phase == Phase::NanSequence) {
        finishNanSequence(s);
        return;
    }
    emitText(s, s.hex ? "0x0." : "0.");
    // A long run of zeros becomes 0.0e0, and the minus written above keeps a negative zero
    // negative.
    if (s.significantCount == 0) {
        emitText(s, s.hex ? "0p0" : "0e0");
        return;
    }
    emitText(s, std::string_view(s.significant, s.significantCount));
    // One extra nonzero digit stands for the dropped tail, so a value just above a rounding tie is
    // not read as the tie itself.
    if (s.sticky) {
        emit(s, '1');
    }
    emit(s, s.hex ? 'p' : 'e');
    emitNumber(s, foldedExponent(s));
}

void endNumber(Summary& s, Phase next)
{
    // Must come before the phase changes: finishNumber looks for NanSequence to tell a NaN from
    // digits.
    finishNumber(s);
    s.phase = next;
    s.inBlankRun = false;
    s.fieldCharacters = 0;
}

// Whether `c` continues the number, exactly as scanf's "%lf" decides.
bool takeInMantissa(Summary& s, char c)
{
    // Before the exponent mark of a hex number, a to f are digits, so 'e' is no mark there; after
    // it, decimal digits alone continue the number.
    if (isDigit(c) || (!s.gotExponent && s.hex && isHexLetter(c))) {
        takeNumberCharacter(s, c);
        s.gotDigit = true;
        s.afterExponentMark = false;
        if (s.gotExponent) {
            takeExponentDigit(s, c);
        } else {
            takeMantissaDigit(s, c);
        }
        return true;
    }
    // A sign is accepted directly after the mark; the first exponent digit clears the flag, so in
    // 1e5-3 the minus ends the number.
    if (s.afterExponentMark && (c == '+' || c == '-')) {
        takeNumberCharacter(s, c);
        s.exponentNegative = c == '-';
        s.afterExponentMark = false;
        return true;
    }
    if (s.gotDigit && !s.gotExponent && lowerCase(c) == (s.hex ? 'p' : 'e')) {
        takeNumberCharacter(s, c);
        s.gotExponent = true;
        // Marks the point as used, so that a '.' inside the exponent ends the number.
        s.gotDot = true;
        s.afterExponentMark = true;
        return true;
    }
    if (!s.gotDot && c == '.') {
        takeNumberCharacter(s, c);
        s.gotDot = true;
        return true;
    }
    return false;
}

// "nan", or "inf" with an optional "inity": a mismatch inside fails the
// whole match, so nothing after it counts. A '(' after "nan" opens its
// n-char-sequence.
bool takeInWord(Summary& s, char c)
{
    const std::string_view word(s.word);
    // After "inf" any character but 'i' completes the word, while an 'i' commits to "infinity":
    // "infx" is a number followed by the tag "x", but "infix" fails at its 'x'.
    const bool complete = s.fieldCharacters == word.size() || (s.fieldCharacters == 3 && lowerCase(c) != 'i');
    if (complete && word == "nan" && c == '(') {
        takeNumberCharacter(s, c);
        s.phase = Phase::NanSequence;
        return true;
    }
    if (complete) {
        endNumber(s, Phase::BlanksAfterNumber);
        return false;
    }
    // The mismatching character is copied too, so that the summary fails to match where the line
    // does.
    takeNumberCharacter(s, c);
    if (lowerCase(c) == word[s.fieldCharacters]) {
        ++s.fieldCharacters;
    } else {
        s.phase = Phase::Done;
    }
    return true;
}

// Up to its ')' the sequence belongs to the number; any other character
// before it makes the conversion a matching failure, so nothing after it
// counts.
bool takeInNanSequence(Summary& s, char c)
{
    if (isNanSequenceCharacter(c)) {
        takeNumberCharacter(s, c);
        s.nanPayload.add(c);
        return true;
    }
    if (c == ')') {
        takeNumberCharacter(s, c);
        // Set before endNumber, which may rewrite the sequence and then looks at this flag to
        // close it.
        s.nanClosed = true;
        endNumber(s, Phase::BlanksAfterNumber);
        return true;
    }
    finishNumber(s); // the text ends in an unclosed "nan("
    s.phase = Phase::Done;
    return true;
}

void startNumber(Summary& s)
{
    s.phase = Phase::Sign;
    s.numberStart = s.length;
    s.numberLength = 0;
    s.word = "";
    s.negative = false;
    s.hex = false;
    s.gotDigit = false;
    s.gotDot = false;
    s.gotExponent = false;
    s.afterExponentMark = false;
    s.exponentNegative = false;
    s.exponentHasDigits = false;
    s.nonZeroSeen = false;
    s.sticky = false;
    s.nanClosed = false;
    s.nanPayload = NanPayload{};
    s.integerDigits = 0;
    s.leadingZeros = 0;
    s.exponent = 0;
    s.significantCount = 0;
}

// A blank run becomes one blank.
void takeBlank(Summary& s)
{
    if (!s.inBlankRun) {
        emit(s, ' ');
        s.inBlankRun = true;
    }
}

// The number's first character: a sign, the first letter of "nan" or
// "inf", a 0 that may begin hex, or else the mantissa.
bool takeInSign(Summary& s, char c)
{
    if (s.numberLength == 0 && (c == '+' || c == '-')) {
        takeNumberCharacter(s, c);
        s.negative = c == '-';
        return true;
    }
    if (lowerCase(c) == 'n' || lowerCase(c) == 'i') {
        s.word = lowerCase(c) == 'n' ? "nan" : "infinity";
        s.fieldCharacters = 0;
        s.phase = Phase::Word;
        return false;
    }
    if (c == '0') {
        takeNumberCharacter(s, c);
        s.phase = Phase::Zero;
        return true;
    }
    s.phase = Phase::Mantissa;
    return false;
}

// After a leading 0: an 'x' makes the number hex.
bool takeAfterZero(Summary& s, char c)
{
    s.phase = Phase::Mantissa;
    if (lowerCase(c) == 'x') {
        takeNumberCharacter(s, c);
        s.hex = true;
        return true;
    }
    // Not a hex prefix: the 0 was the first digit.
    s.gotDigit = true;
    takeMantissaDigit(s, '0');
    return false;
}

// The tag's characters up to the blank that ends it, the first
// kTagCharacters of them kept.
bool takeInTag(Summary& s, char c)
{
    if (isLogBlank(c)) {
        s.phase = Phase::AfterTag;
        s.fieldCharacters = 0;
        s.inBlankRun = false;
        return false;
    }
    if (s.fieldCharacters < Summary::kTagCharacters) {
        emit(s, c);
        ++s.fieldCharacters;
    }
    return true;
}

// The kCharactersAfterTag characters the last three conversions can read.
bool takeAfterTag(Summary& s, char c)
{
    if (isLogBlank(c)) {
        takeBlank(s);
        return true;
    }
    s.inBlankRun = false;
    emit(s, c);
    if (++s.fieldCharacters == Summary::kCharactersAfterTag) {
        s.phase = Phase::Done;
    }
    return true;
}

// A run of blanks before the number or the tag, as one blank.
bool takeBlanksBefore(Summary& s, char c)
{
    if (isLogBlank(c)) {
        takeBlank(s);
        return true;
    }
    if (s.phase == Phase::LeadingBlanks) {
        startNumber(s);
    } else {
        s.phase = Phase::Tag;
        s.fieldCharacters = 0;
    }
    return false;
}

// Handles `c`; false if the phase changed without taking it.
bool take(Summary& s, char c)
{
    switch (s.phase) {
    case Phase::LeadingBlanks:
    case Phase::BlanksAfterNumber:
        return takeBlanksBefore(s, c);
    case Phase::Sign:
        return takeInSign(s, c);
    case Phase::Word:
        return takeInWord(s, c);
    case Phase::NanSequence:
        return takeInNanSequence(s, c);
    case Phase::Zero:
        return takeAfterZero(s, c);
    case Phase::Mantissa:
        if (takeInMantissa(s, c)) {
            return true;
        }
        endNumber(s, Phase::BlanksAfterNumber);
        return false;
    case Phase::Tag:
        return takeInTag(s, c);
    case Phase::AfterTag:
        return takeAfterTag(s, c);
    case Phase::Done:
        return true;
    }
    return true;
}

bool inNumber(Phase phase)
{
    return phase == Phase::Sign || phase == Phase::Word || phase == Phase::NanSequence || phase == Phase::Zero ||
           phase == Phase::Mantissa;
}

} // namespace

void startSummary(LongLineSummary& s)
{
    s.length = 0;
    s.phase = Phase::LeadingBlanks;
    s.fieldCharacters = 0;
    s.inBlankRun = false;
    startNumber(s);
    // startNumber leaves the phase at Sign, so it is set back here; without that, leading blanks
    // would be taken for the end of an empty number.
    s.phase = Phase::LeadingBlanks;
}

void addToSummary(LongLineSummary& s, std::string_view piece)
{
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p < end && s.phase != Phase::Done) {
        const char c = *p;
        if (c == '\0') {
            // The text of the line ends here.
            if (inNumber(s.phase)) {
                finishNumber(s);
            }
            s.phase = Phase::Done;
            return;
        }
        // The position advances when the character was taken; otherwise the same one goes to the
        // new phase.
        if (take(s, c)) {
            ++p;
        }
    }
}

std::string_view finishSummary(LongLineSummary& s)
{
    // The line may end inside its number, which no later character has closed, so an overlong one
    // is rewritten here.
    if (inNumber(s.phase)) {
        finishNumber(s);
    }
    s.phase = Phase::Done;
    // The view points into the summary's own text and holds until the next line is started in it.
    return {s.text, s.length};
}
