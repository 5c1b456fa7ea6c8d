// The long-line summary's bound, on the longest text of each kind: a
// verbatim number of kVerbatimNumber characters, the longest rewritten
// decimal and hex numbers and NaN, each with every blank, the longest tag
// and every field after it. Each text stays within kLongestText (which the
// header's static_assert holds to kCapacity), the verbatim one reaches it,
// and nothing is cut: the summary reads as sscanf reads the whole line.
#include "parse/log_line_parser.h"
#include "io/long_line_summary.h"

#include "sentence_fields_testing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Blank runs around the tag, a tag far longer than is kept, and more
// one-character fields after it than are kept.
std::string tagAndFields()
{
    std::string text = " ,\t$" + std::string(200, 'T');
    for (int i = 0; i < 40; ++i) {
        text += ", ";
        text += static_cast<char>('0' + i % 10);
    }
    return text;
}

TEST(LongLineSummaryBound, LongestTextsFitAndReadAsTheWholeLine)
{
    const std::size_t verbatim = LongLineSummary::kVerbatimNumber;
    const struct {
        std::string number;
        bool reachesBound;
    } cases[] = {
        {"-1." + std::string(verbatim - 3, '7'), true},
        {"-" + std::string(3000, '7') + "e-" + std::string(30, '9'), false},
        {"-0x" + std::string(3000, 'f') + "p-" + std::string(30, '9'), false},
        {"-nan(" + std::string(3000, '9') + ")", false},
    };
    const auto summary = std::make_unique<LongLineSummary>();
    for (const auto& c : cases) {
        const std::string line = ",\t " + c.number + tagAndFields();
        startSummary(*summary);
        addToSummary(*summary, line);
        const std::string text(finishSummary(*summary));
        EXPECT_LE(text.size(), LongLineSummary::kLongestText) << c.number.substr(0, 20);
        if (c.reachesBound) {
            EXPECT_EQ(text.size(), LongLineSummary::kLongestText) << "the bound is reached";
        }
        SentenceFields whole = previousRecord();
        parseLogLineReference(line + "\n", whole);
        SentenceFields viaSummary = previousRecord();
        parseLogLineReference(text, viaSummary);
        EXPECT_TRUE(sameRecord(viaSummary, whole)) << c.number.substr(0, 20) << "...: " << text.substr(0, 60);
    }
}

} // namespace
