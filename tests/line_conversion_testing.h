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

// Line after line from `generator` with the record carried over, each line
// in a buffer of exactly its size so that the sanitizer sees any read past
// its end: convertLine's row against the reference's byte for byte, and the
// record, once filled, bit for bit. `fastPath` (convertTimeLineFast,
// convertStampedLineFast) also runs alone on a copy of the state; where it
// takes a line, its row and record must be the same, and every other such
// line the conversion goes on from that copy. Stops at the first
// failure; returns how many lines `fastPath` took.
template <typename Generator, typename FastPath>
std::size_t expectConversionAgrees(Generator& generator, FastPath fastPath)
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
        char fastRow[kMaxTableLineLength];
        char referenceRow[kMaxTableLineLength];
        std::memset(row, '#', sizeof row); // as in convertBoth
        std::memset(fastRow, '#', sizeof fastRow);
        ConversionState probe = state;
        const std::size_t fastLength = fastPath(line, probe, fastRow);
        const std::string converted(row, convertLine(line, state, row));
        const std::string expected(referenceRow, convertLineReference(text, reference, referenceRow));
        EXPECT_EQ(converted, expected) << "line: \"" << text << "\"";
        EXPECT_TRUE(sameRecord(ConversionState(state).record(), reference)) << "line: \"" << text << "\"";
        if (fastLength != 0) {
            ++taken;
            EXPECT_EQ(std::string(fastRow, fastLength), expected) << "line: \"" << text << "\"";
            EXPECT_TRUE(sameRecord(ConversionState(probe).record(), reference)) << "line: \"" << text << "\"";
            // Every other line, the rest goes on from the path's own state:
            // what it keeps for later lines must be right too.
            if (i % 2 == 1) {
                state = probe;
            }
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    return taken;
}
