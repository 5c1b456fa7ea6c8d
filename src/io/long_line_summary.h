#pragma once

#include "common/not_a_number.h"
#include "parse/sentence_fields.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A log line too long to hold, fed in pieces of any size, reduced to a short
// text that "%lf %s %2d%2d%6lf" reads exactly as it reads the whole line
// (commas taken as blanks, a NUL ending the text). So the line parser gives
// the same fields for the summary as for the line, in bounded memory.
//
// Why a bounded text is enough:
// - a run of blanks of any length acts as one blank: every directive skips
//   any amount of them and widths count after the skip;
// - the leading number keeps its spelling up to kVerbatimNumber characters;
//   a longer one is rewritten as [sign]0.DIGITSe<exp> (0x0.DIGITSp<exp> for
//   hex) with the same value: the first kKeptSignificantDigits significant
//   digits, then one 1 if any digit after them is not 0 (past that many
//   digits only this can still change the rounding), the point's position
//   and the exponent folded into one exponent, clamped to +-kExponentLimit
//   where the value is inf or 0 anyway. It always ends in exponent digits,
//   so the character that ended the number ends the rewritten one too;
//   [sign]nan(n-char-sequence) longer than that is rewritten as
//   [sign]nan(0xPAYLOAD) or [sign]nan(_), the same NaN, and an unclosed one
//   is cut short, still unclosed;
// - the tag keeps its first kTagCharacters characters;
// - after the tag the three fixed-width fields read at most ten characters
//   besides blanks.
struct LongLineSummary {
    static constexpr std::size_t kVerbatimNumber = 1000;
    static constexpr std::size_t kKeptSignificantDigits = 800;
    static constexpr std::size_t kKeptSignificantHexDigits = 32;
    static constexpr std::int64_t kExponentLimit = 100000;
    static constexpr std::size_t kTagCharacters = 24;
    static constexpr std::size_t kCharactersAfterTag = 16;
    static constexpr std::size_t kCapacity = 1280;

    // The longest text a summary can hold: one blank for the leading blanks,
    // the number (verbatim, or rewritten as sign, "0x0.", the kept digits,
    // the sticky 1, the exponent mark and the clamped exponent with its
    // sign), one blank, the tag, and after it kCharactersAfterTag
    // characters, each behind one blank.
    static constexpr std::size_t kRewrittenNumber = 1 + 4 + kKeptSignificantDigits + 1 + 1 + 1 + 6;
    static constexpr std::size_t kLongestNumber = kVerbatimNumber > kRewrittenNumber ? kVerbatimNumber
                                                                                     : kRewrittenNumber;
    static constexpr std::size_t kLongestText = 1 + kLongestNumber + 1 + kTagCharacters + 2 * kCharactersAfterTag;

    enum class Phase { LeadingBlanks, Sign, Word, NanSequence, Zero, Mantissa, BlanksAfterNumber, Tag, AfterTag, Done };

    static_assert(kKeptSignificantHexDigits <= kKeptSignificantDigits && kExponentLimit < 1000000,
                  "kRewrittenNumber counts the decimal digits and six exponent digits");
    static_assert(kLongestText <= kCapacity, "nothing a summary holds is ever cut");
    // The summary keeps every tag character the parser can store.
    static_assert(kTagCharacters >= static_cast<std::size_t>(SentenceFields::kTagCapacity));

    char text[kCapacity]{};
    std::size_t length{};
    Phase phase{};
    std::size_t fieldCharacters{}; // of the tag or after it; of the word "nan"/"infinity"
    bool inBlankRun{};

    // The leading number, as the C library's scanf collects it.
    std::size_t numberStart{}; // in `text`
    std::uint64_t numberLength{};
    const char* word{}; // "nan" or "infinity" while one is being read
    bool negative{};
    bool hex{};
    bool gotDigit{};
    bool gotDot{};
    bool gotExponent{};
    bool afterExponentMark{};
    bool exponentNegative{};
    bool exponentHasDigits{};
    bool nonZeroSeen{};
    bool sticky{};    // a non-zero digit past the kept ones
    bool nanClosed{}; // the ')' of nan(...) read
    NanPayload nanPayload{};
    std::uint64_t integerDigits{};
    std::uint64_t leadingZeros{};
    std::uint64_t exponent{};
    std::size_t significantCount{};
    char significant[kKeptSignificantDigits]{};
};

void startSummary(LongLineSummary& summary);

// `piece` holds no line feed.
void addToSummary(LongLineSummary& summary, std::string_view piece);

// The short text with the line's meaning; valid until the next start.
std::string_view finishSummary(LongLineSummary& summary);
