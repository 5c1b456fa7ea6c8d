#pragma once

// One line converted by the line converter and by its plain reference, each
// with its own record carried from the line before: the two rows, for the
// tests that hold them equal.
#include "convert/line_conversion.h"
#include "format/table_format.h"
#include "random_text.h"
#include "sentence_fields_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

struct TwoRows {
    std::string fast;
    std::string reference;
};

inline TwoRows convertBoth(std::string_view line, ConversionState& state, SentenceFields& reference)
{
    // Filled, so that a row the converter leaves partly unwritten cannot
    // pass on what the buffer held from the line before.
    char row[kMaxTableLineLength];
    std::memset(row, '#', sizeof row);
    char referenceRow[kMaxTableLineLength];
    const std::size_t length = convertLine(line, state, row);
    const std::size_t referenceLength = convertLineReference(line, reference, referenceRow);
    return {std::string(row, length), std::string(referenceRow, referenceLength)};
}

// The step of convertLine that took a line, told by what the state keeps
// right after it: a line of the common shape (step 1) keeps its bytes as
// the time line and no stamp, a stamped line (step 2) its bytes as the
// stamp, and the general parser (step 4) keeps neither. A line that stores
// nothing (step 3) leaves the state as it was.
enum class Step { timeLine, stamped, other };

inline Step stepTaken(std::string_view line, const ConversionState& state)
{
    if (!line.empty() && storesNothing(line.front())) {
        return Step::other;
    }
    if (state.keepsStamp()) {
        return Step::stamped;
    }
    return state.keepsTimeLine() ? Step::timeLine : Step::other;
}

// Line after line from `generator` with the record carried over, each line
// in a buffer of exactly its size so that the sanitizer sees any read past
// its end: convertLine's row against the reference's byte for byte, and the
// record, once filled, bit for bit. Stops at the first failure; returns how
// many lines `step` took.
template <typename Generator>
std::size_t expectConversionAgrees(Generator& generator, Step step)
{
    std::size_t taken = 0;
    ConversionState state(previousRecord());
    SentenceFields reference = previousRecord();
    const std::size_t count = sampleCount();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = generator.next();
        const auto bytes = std::make_unique<char[]>(text.size());
        std::memcpy(bytes.get(), text.data(), text.size());
        const std::string_view line(bytes.get(), text.size());
        char row[kMaxTableLineLength];
        char referenceRow[kMaxTableLineLength];
        std::memset(row, '#', sizeof row); // as in convertBoth
        const std::string converted(row, convertLine(line, state, row));
        const std::string expected(referenceRow, convertLineReference(text, reference, referenceRow));
        taken += stepTaken(line, state) == step ? 1 : 0;
        EXPECT_EQ(converted, expected) << "line: \"" << text << "\"";
        // The record filled in a copy: what the state keeps for later lines
        // must be right too.
        EXPECT_TRUE(sameRecord(ConversionState(state).record(), reference)) << "line: \"" << text << "\"";
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    return taken;
}
