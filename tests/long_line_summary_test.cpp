// A long line's summary, read by the line parser, against sscanf on the
// whole line, over generated lines up to several MB that lean towards what
// the summary shortens: long digit runs, long exponents, long blank runs,
// long tags, hex, nan(...), NUL bytes, and numbers on a rounding edge whose
// deciding digit lies far behind the kept ones.
#include "parse/log_line_parser.h"
#include "io/long_line_summary.h"

#include "host_sscanf.h"
#include "random_text.h"
#include "sentence_fields_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace {

// Lines of megabytes take sscanf milliseconds each: 1500 by default, and
// NMEACLOCK_DIFFERENTIAL_COUNT / 500 (at least 200) when that is set.
std::size_t lineCount()
{
    const char* text = std::getenv("NMEACLOCK_DIFFERENTIAL_COUNT");
    if (text == nullptr) {
        return 1500;
    }
    // Text that is not a number makes strtoull return 0, and the lower bound then still gives 200
    // lines instead of an empty run.
    return std::max<std::size_t>(200, static_cast<std::size_t>(std::strtoull(text, nullptr, 10) / 500));
}

::testing::AssertionResult sameFields(const SentenceFields& a, const SentenceFields& b)
{
    if (sameRecord(a, b)) {
        return ::testing::AssertionSuccess();
    }
    char text[512];
    // %a prints a double exactly in hex, so two values that differ in the last bit look different
    // in the message.
    std::snprintf(text, sizeof text, "%a/%a '%s'/'%s' %d/%d %d/%d %a/%a", a.leadingValue, b.leadingValue, a.tag, b.tag,
                  a.hours, b.hours, a.minutes, b.minutes, a.seconds, b.seconds);
    return ::testing::AssertionFailure() << text;
}

// The first and last characters of a long text, for a failure message.
std::string excerpt(const std::string& text)
{
    // The limit of 300 keeps the two 150-character ends from overlapping. The byte count added
    // below is that of the full text.
    std::string shown = text.size() <= 300 ? text : text.substr(0, 150) + "[...]" + text.substr(text.size() - 150);
    for (char& c : shown) {
        // A NUL could cut the message short where it is printed, so it is shown as '@'.
        if (c == '\0') {
            c = '@';
        }
    }
    return shown + " (" + std::to_string(text.size()) + " bytes)";
}

// Joins texts; plain `+` on temporaries trips a false warning of GCC 12.
template <typename... Parts>
std::string join(const Parts&... parts)
{
    // The fold appends from left to right. A single char has no matching append, which is why
    // callers wrap one as std::string(1, c).
    std::string text;
    (text.append(parts), ...);
    return text;
}

// Builds a line from the pieces a log line has: a number, a tag, the time fields and a tail, most
// of them able to grow to runLength() characters. Its digits(n, hex) hides the base class's
// digits(count), so calls in this class get the shaped runs and not plain random digits.
class LongLineGenerator : RandomText {
public:
    explicit LongLineGenerator(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        // join fixes the order of the text, but the compiler chooses the order in which the
        // arguments are evaluated and so draw from the generator. The same seed can therefore give
        // other lines with another compiler.
        std::string line = join(blanks(0), number(), afterNumber(), tag(), timeFields(), tail());
        if (chance(8)) {
            // The position runs from 0 to line.size(), so the NUL can also land before the first
            // character or after the last. sscanf stops there, and the summary must too.
            line.insert(pick(line.size() + 1), 1, '\0');
        }
        return line;
    }

private:

    // Mostly short, often thousands, sometimes millions.
    std::size_t runLength()
    {
        // Of 100 draws about 55 give 0 to 7, 30 give 8 to 3007, 12 give 3000 to 102999, and 3 give
        // 1 MiB up to just under 4 MiB. Zero is possible, so callers that need a character must
        // ask for one themselves.
        const std::size_t kind = pick(100);
        if (kind < 55) {
            return pick(8);
        }
        if (kind < 85) {
            return 8 + pick(3000);
        }
        if (kind < 97) {
            return 3000 + pick(100000);
        }
        return (1U << 20) + pick(3U << 20);
    }

    std::string repeat(char c, std::size_t n) { return std::string(n, c); }

    std::string blanks(std::size_t least)
    {
        // No newline is among these, so the one the test appends stays the line's only one. The
        // array is not a string literal and has no closing NUL, which lets sizeof serve as the
        // count.
        static constexpr char kBlanks[] = {' ', ',', '\t', '\r', '\v', '\f'};
        // `least` is a floor: 1 forces a separator, 0 lets the neighbours touch.
        const std::size_t n = std::max(least, chance(50) ? pick(3) : runLength());
        if (chance(70)) {
            return repeat(kBlanks[pick(sizeof kBlanks)], n);
        }
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            text += kBlanks[pick(sizeof kBlanks)];
        }
        return text;
    }

    std::string digits(std::size_t n, bool hex = false)
    {
        // The 22 below is 10 digits and 6 letters in both cases. sizeof would also count the
        // closing NUL.
        static constexpr char kHex[] = "0123456789abcdefABCDEF";
        // Starting from zeros, shapes 2 and 3 have to overwrite just the rare other digit.
        std::string text(n, '0');
        const int shape = static_cast<int>(pick(4));
        for (std::size_t i = 0; i < n; ++i) {
            // Random, all one digit, or zeros with a rare other digit.
            if (shape == 0 || (shape == 3 && chance(1))) {
                text[i] = hex ? kHex[pick(22)] : static_cast<char>('0' + pick(10));
            } else if (shape == 1) {
                text[i] = '9';
            }
        }
        if (n > 0 && shape == 2 && chance(50)) {
            // Leaves one nonzero digit at the very end of a run of zeros, the hardest place for a
            // summary that drops digits to notice it.
            text[n - 1] = '1';
        }
        return text;
    }

    // The second draw happens only after the first fails: 60% no sign, 20% minus, 20% plus.
    std::string sign() { return chance(60) ? "" : chance(50) ? "-" : "+"; }

    std::string exponent(char mark)
    {
        if (chance(40)) {
            return "";
        }
        std::string text = join(std::string(1, chance(50) ? mark : static_cast<char>(std::toupper(mark))), sign());
        if (chance(10)) {
            return text; // dangling
        }
        text += repeat('0', chance(50) ? 0 : runLength());
        const std::size_t kind = pick(4);
        // The lengths are 1 to 3, 4 to 7, 8 to 27, or a long run. The third band spans the 10
        // digits where a 32-bit exponent overflows and the 19 or 20 where a 64-bit one does.
        const std::size_t n = kind == 0   ? 1 + pick(3)
                              : kind == 1 ? 4 + pick(4)
                              : kind == 2 ? 8 + pick(20)
                                          : runLength();
        // At least one digit is written here even when runLength() gives 0, so a mark without
        // digits comes just from the dangling case above.
        return join(text, digits(std::max<std::size_t>(n, 1)));
    }

    // Digits written with the point anywhere and the exponent making up for it.
    std::string decimal()
    {
        // Both parts can be empty, so the result may also be a bare ".", a sign alone or "e5",
        // which are no numbers.
        const std::string integerPart = join(repeat('0', chance(70) ? pick(2) : runLength()), digits(runLength()));
        std::string fraction;
        if (chance(60)) {
            fraction = join(".", repeat('0', chance(70) ? 0 : runLength()), digits(runLength()));
        }
        return join(sign(), integerPart, fraction, exponent('e'));
    }

    // A value halfway between two doubles, or just off it by a digit far
    // behind: the summary must keep which side it is on.
    std::string roundingEdge()
    {
        // The upper bound is one pattern below the largest finite double, so nextafter still gives
        // a finite `high`.
        std::uniform_int_distribution<std::uint64_t> bitsOf(0, 0x7feffffffffffffeULL);
        double low = 0;
        // A pattern below 2^52 has zero exponent bits, so these 30% are subnormals or zero. A
        // uniform draw over all patterns would rarely hit them.
        const std::uint64_t bits = chance(30) ? random_() % (1ULL << 52) : bitsOf(random_);
        std::memcpy(&low, &bits, sizeof low);
        const double high = std::nextafter(low, std::numeric_limits<double>::infinity());
        // The midpoint needs one bit more than a double holds, and the sum can pass the largest
        // double. The method counts on a long double that is wider in both respects.
        const long double middle = (static_cast<long double>(low) + high) / 2;
        char text[1300];
        // A midpoint of two doubles has fewer than 800 significant digits, so 1150 decimals write
        // it exactly and the rest are zeros. The mantissa, point and exponent fit well within 1300
        // characters.
        std::snprintf(text, sizeof text, "%.1150Le", middle);
        std::string mantissa(text, std::strchr(text, 'e'));
        const int written = std::atoi(std::strchr(text, 'e') + 1);
        // The midpoint is above zero, so the loop ends at a nonzero digit or at the point.
        while (mantissa.back() == '0') {
            mantissa.pop_back();
        }
        std::string digitsOnly = mantissa.substr(0, 1) + mantissa.substr(2);
        // With the digits 25, kind 0 leaves the exact tie, kind 1 gives 25001 just above it, kind
        // 2 gives 24999 just below it, and kind 3 gives 25000, the tie again. The run in between
        // has a random length.
        const int kind = static_cast<int>(pick(4));
        if (kind == 1) {
            digitsOnly += join(repeat('0', runLength()), "1");
        } else if (kind == 2) {
            // The last digit is not zero once the trailing zeros are gone, so taking one off needs
            // no borrow.
            digitsOnly.back() = static_cast<char>(digitsOnly.back() - 1);
            digitsOnly += repeat('9', runLength());
        } else if (kind == 3) {
            digitsOnly += repeat('0', runLength());
        }
        // Point after `shift` digits: the exponent makes up for it.
        const std::size_t shift = pick(digitsOnly.size() + 1);
        // The digits stand for 0.DDD times 10^(written + 1), and each place the point moves right
        // takes one off. For 2.5e3 the digits are 25 and `written` is 3: shift 0 gives .25e4,
        // shift 2 gives 25.e2, both 2500.
        const long exponentValue = written + 1 - static_cast<long>(shift);
        const std::string leading = chance(50) ? repeat('0', runLength()) : "";
        if (shift == 0 && chance(50)) {
            return join(sign(), "0.", digitsOnly, "e", std::to_string(exponentValue));
        }
        return join(sign(), leading, digitsOnly.substr(0, shift), ".", digitsOnly.substr(shift), "e",
                    std::to_string(exponentValue));
    }

    // A long run of digits set against an exponent that cancels it.
    std::string cancelling()
    {
        // At least 1000 zeros puts the run past the 800 digits a summary keeps, so the exponent
        // has to be corrected for what was dropped.
        const std::size_t zeros = runLength() + 1000;
        // The offset runs from -350 to 349, past both ends of the double range, so some results
        // underflow to zero or overflow. It is smaller than `zeros`, so the exponents below need
        // no second sign.
        const long offset = static_cast<long>(pick(700)) - 350;
        if (chance(50)) {
            return join(sign(), "0.", repeat('0', zeros), digits(1 + pick(30)), "e",
                        std::to_string(static_cast<long>(zeros) + offset));
        }
        // The value is 10^offset: with 1000 zeros and offset 5 the text ends in e-995, which
        // leaves 1e5.
        return join(sign(), "1", repeat('0', zeros), "e-", std::to_string(static_cast<long>(zeros) - offset));
    }

    std::string hexadecimal()
    {
        std::string text = join(sign(), chance(50) ? "0x" : "0X");
        if (chance(20)) {
            // A double's mantissa with its half-ulp digit, then far behind maybe more.
            text += join("1.", digits(13, true), "8", repeat('0', runLength()), chance(50) ? "1" : "");
        } else {
            text += join(repeat('0', chance(70) ? 0 : runLength()), digits(runLength(), true));
            if (chance(60)) {
                text += join(".", repeat('0', chance(70) ? 0 : runLength()), digits(runLength(), true));
            }
        }
        return join(text, exponent('p'));
    }

    std::string word()
    {
        static constexpr const char* kWords[] = {"nan",     "NaN",  "inf", "INF",  "infinity", "Infinity",
                                                 "infinit", "infx", "na",  "nanx", "i",        "n"};
        std::string text = join(sign(), kWords[pick(std::size(kWords))]);
        if (chance(50)) {
            static constexpr const char* kStarts[] = {"", "", "0x", "0X", "0", "_"};
            // The repeated character may be a blank, which ends the sequence early, and 30% of the
            // parentheses stay open. Both turn "nan(" into a matching failure.
            text += join("(", kStarts[pick(std::size(kStarts))], repeat("x7f0_ "[pick(6)], runLength()),
                         chance(20) ? digits(pick(30), true) : "", chance(70) ? ")" : "");
        }
        return text;
    }

    std::string number()
    {
        switch (pick(7)) {
        case 0:
        case 1:
            return decimal();
        case 2:
            return roundingEdge();
        case 3:
            return cancelling();
        case 4:
            return hexadecimal();
        case 5:
            return word();
        default:
            // The number given to pick must equal the literal's length, here 9. One more would
            // draw its closing NUL.
            return chance(50) ? "" : join(std::string(1, "$.+-eE0xX"[pick(9)]), digits(pick(5)));
        }
    }

    // What may stop the number, glued to it or not.
    std::string afterNumber()
    {
        if (chance(30)) {
            return join(std::string(1, ".eEpPxX+-(*$"[pick(12)]), chance(50) ? blanks(1) : "");
        }
        // One time in ten no blank is required, so the tag may touch the number: "nan" followed by
        // the tag "(12)" then reads as one number.
        return blanks(chance(90) ? 1 : 0);
    }

    std::string tag()
    {
        if (chance(10)) {
            return "";
        }
        static constexpr const char* kTags[] = {"$GPZDA", "$GNZDA", "$", "x", "(12)", "$GPZDA*7F"};
        std::string text = kTags[pick(std::size(kTags))];
        if (chance(40)) {
            text += repeat(static_cast<char>("G9e.x)"[pick(6)]), runLength());
        }
        return join(text, blanks(chance(90) ? 1 : 0));
    }

    std::string timeFields()
    {
        if (chance(15)) {
            return digits(runLength());
        }
        std::string text;
        const std::size_t pieces = 1 + pick(5);
        for (std::size_t i = 0; i < pieces; ++i) {
            static constexpr const char* kPieces[] = {"12",    "3",   "-4",  "+", "56.789",    "1e2",
                                                      "0x1p1", "inf", "nan", ".", "123456.78", "99"};
            // Pieces often touch, so field widths decide the split: "12", "3" and "56.789" make
            // 12356.789, read as 12, 35 and 6.789.
            text += kPieces[pick(std::size(kPieces))];
            if (chance(40)) {
                text += blanks(1);
            }
        }
        return text;
    }

    std::string tail()
    {
        return chance(50) ? "" : join(",15,12,2026", repeat(',', chance(80) ? pick(3) : runLength()), "*6A");
    }
};

// The summary, fed in pieces of random sizes.
std::string_view summarize(LongLineSummary& summary, const std::string& line, std::mt19937_64& random)
{
    startSummary(summary);
    std::size_t at = 0;
    while (at < line.size()) {
        // Pieces are up to 7 bytes or up to 1 MiB, drawn anew each time. The small ones split
        // exponents, "nan(" and blank runs, so the summary must carry its state across calls.
        const std::size_t most = random() % 2 == 0 ? 7 : std::size_t{1} << 20;
        // The 1 added keeps the loop moving, and the minimum keeps the last piece inside the line.
        const std::size_t size = std::min(line.size() - at, 1 + static_cast<std::size_t>(random() % most));
        addToSummary(summary, std::string_view(line).substr(at, size));
        at += size;
    }
    return finishSummary(summary);
}

TEST(LongLineSummary, ParsesLikeSscanfOnTheWholeLine)
{
    const auto summary = std::make_unique<LongLineSummary>();
    // The lines and the piece sizes come from separate generators, so a change to the splitting
    // leaves the lines as they are.
    LongLineGenerator generator(20261215);
    std::mt19937_64 chunking(7);
    const std::size_t count = lineCount();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string line = generator.next();
        const std::string_view shortText = summarize(*summary, line, chunking);
        ASSERT_LT(shortText.size(), LongLineSummary::kCapacity);

        // Each parse starts from the same earlier record, so a field that the line does not reach
        // must keep that value in all of them.
        SentenceFields expected = previousRecord();
        parseLogLineReference(line + "\n", expected);
        SentenceFields viaSummary = previousRecord();
        parseLogLine(shortText, viaSummary);
        SentenceFields viaSummaryExact = previousRecord();
        // Reading the summary with the reference as well tells a wrong summary from a fast parser
        // that misreads a right one.
        parseLogLineReference(shortText, viaSummaryExact);
        ASSERT_TRUE(sameFields(viaSummary, expected))
            << "line " << i << ": " << excerpt(line) << "\nsummary: " << excerpt(std::string(shortText));
        ASSERT_TRUE(sameFields(viaSummaryExact, expected)) << "line " << i << ": " << excerpt(line);
        if (hostMustAgree(line)) {
            SentenceFields host = previousRecord();
            parseLogLineHost(line + "\n", host);
            ASSERT_TRUE(sameFields(host, expected)) << "the host's sscanf, line " << i << ": " << excerpt(line);
        }
    }
}

TEST(LongLineSummary, FixedCases)
{
    const struct {
        std::string line;
        // The expected text has the point in front of the first nonzero digit. 0x1.8p-4 becomes
        // 0x0.18p0, as one hex place is four bits. The 3001 nines keep 800 and gain a 1 that
        // stands for the nonzero digits dropped, while 1 and 2000 zeros gain none.
        std::string summary;
    } cases[] = {
        {"", ""},
        {std::string(5000, ' ') + "12.5" + std::string(5000, ',') + "$GPZDA" + std::string(5000, '\t') + "123456.78",
         " 12.5 $GPZDA 123456.78"},
        {std::string("1 ") + std::string(100, 'T') + " 1 2 3 4 5 6 7 8 9 10 11 12 13 14",
         std::string("1 ") + std::string(24, 'T') + " 1 2 3 4 5 6 7 8 9 10 11 12 1"},
        {std::string("1") + std::string(2000, '0') + ",$GPZDA",
         std::string("0.1") + std::string(799, '0') + "e2001 $GPZDA"},
        {std::string("-0.0") + std::string(2000, '0') + "25e+" + std::string(3000, '0') + "2003,x", "-0.25e2 x"},
        {std::string("0x") + std::string(2000, '0') + "1.8p-4 x", "0x0.18p0 x"},
        {std::string(2000, '0') + "e99999999999999999999999", "0.0e0"},
        {std::string("9") + std::string(3000, '9') + "e-99999999999999999999",
         std::string("0.") + std::string(800, '9') + "1e-100000"},
        {std::string("1,$GPZDA,12\0"
                     "34",
                     14),
         "1 $GPZDA 12"},
        // NAN(n-char-sequence) is one number: unclosed, a matching failure.
        {std::string("nan(") + std::string(3000, 'x') + " 12", "nan("},
        {std::string("-NaN(") + std::string(3000, 'x') + ") $GPZDA 12", "-nan(_) $GPZDA 12"},
        {std::string("nan(0x") + std::string(3000, '0') + "1f) x", "nan(0x1f) x"},
        {std::string("nan(") + std::string(3000, '9') + ")", "nan(0x7ffffffffffff)"},
        {std::string("nan(") + std::string(3000, '0') + ")", "nan(_)"},
        {std::string("nan(") + std::string(3000, 'x') + ")" + std::string(3000, ')'),
         std::string("nan(_)") + std::string(24, ')')},
        {"nan(ab)(cd) x", "nan(ab)(cd) x"},
        {"nan(a b) $GPZDA 12", "nan(a"},
        {std::string("nan(a") + '\0' + ") $GPZDA 12", "nan(a"},
    };
    const auto summary = std::make_unique<LongLineSummary>();
    for (const auto& c : cases) {
        startSummary(*summary);
        // The line goes in as one piece here, and the exact text is compared, not just what a
        // parser makes of it.
        addToSummary(*summary, c.line);
        EXPECT_EQ(finishSummary(*summary), c.summary) << excerpt(c.line);
    }
}

// The summary's ground: a blank run of any length and mix acts as one blank.
TEST(LongLineSummary, BlankRunOfAnyLengthActsAsOneBlank)
{
    std::mt19937_64 random(99);
    static constexpr char kBlanks[] = {' ', ',', '\t', '\r', '\v', '\f'};
    const std::string lines[] = {
        // clang-format off
        "1734.25,$GPZDA,123456.78,15,12", " -1e5 $GPZDA 12 34 5.5", "7 x 1 2 3", "1 $ -1 -2 -3.5e1",
        "0x1p3 $GP 12 3 4", "inf $ 1 2 .5", "12,,,,$GPZDA,,,,1,,2,,3", "  5  ", "1.5 $GPZDA 1+2-3",
        "nan x 12 34 56",
    };
    // clang-format on
    for (const std::string& line : lines) {
        SentenceFields expected = previousRecord();
        parseLogLineReference(line, expected);
        for (int round = 0; round < 200; ++round) {
            std::string varied;
            for (std::size_t i = 0; i < line.size(); ++i) {
                const bool blank = line[i] == ' ' || line[i] == ',';
                if (!blank) {
                    varied += line[i];
                } else if (i == 0 || (line[i - 1] != ' ' && line[i - 1] != ',')) {
                    // Only the first blank of a run in the pattern writes anything, so ",,,,"
                    // becomes one new run. It has 1 to 5 blanks, or up to 100000 in every tenth
                    // round.
                    const auto n = static_cast<std::size_t>(1 + random() % (round % 10 == 0 ? 100000 : 5));
                    for (std::size_t k = 0; k < n; ++k) {
                        varied += kBlanks[random() % sizeof kBlanks];
                    }
                }
            }
            SentenceFields actual = previousRecord();
            // The reference reads both forms, so this checks the rule itself, apart from the
            // summary and the fast parser.
            parseLogLineReference(varied, actual);
            ASSERT_TRUE(sameFields(actual, expected)) << line << " as " << excerpt(varied);
        }
    }
}

} // namespace
