// The converter writes a line whose first byte stops "%lf" at once from the
// record as it is, without parsing it: sscanf must agree, for every byte.
#include "convert/line_conversion.h"
#include "parse/log_line_parser.h"
#include "line_conversion_testing.h"
#include "sentence_fields_testing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kRests[] = {
    "",  "1797343331.198,$GPZDA,140211.00,15,12,2026,00,00*60\r", "nf 1 $GPGGA,1,2,3", "an", "x12", " 12.5 $T 123456.5",
    "\r"};

TEST(StoresNothing, SscanfStoresNothingAfterSuchAFirstByte)
{
    int stoppers = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const char first = static_cast<char>(byte);
        if (!storesNothing(first)) {
            continue;
        }
        ++stoppers;
        for (const char* rest : kRests) {
            const std::string line = std::string(1, first) + rest + "\n";
            SentenceFields fields = previousRecord();
            parseLogLineReference(line, fields);
            SentenceFields expected = previousRecord();
            expected.secondsOfDay = computeSecondsOfDay(expected);
            EXPECT_TRUE(sameRecord(fields, expected)) << "first byte " << byte << ", then \"" << rest << "\"";
        }
    }
    // All but whitespace, the comma, digits, signs, the point and i, n.
    EXPECT_EQ(stoppers, 256 - 6 - 1 - 10 - 3 - 4);
}

// After a line of each kind, a line that stores nothing gives the
// reference's row: the common shape and a timestamp with a tag, whose
// records are kept for later, a short such line, a general line, one whose
// row is too long to keep, and one whose time is not a number.
TEST(StoresNothing, RowIsTheReferenceRow)
{
    const char* const before[] = {
        "1797343331.2419 $GNRMC,140211.10,A,4807.0381,N,01131.0004,E,0.02,84.4,151226,,,A*57\r\n",
        "1797343331.219,$GPGGA,140211.00,4807.0381,N\n",
        "1797343331.2195,$HEHDT,123.4,T*2C\r\n",
        "17.5 $T 1",
        "12.5 $HEHDT,123.4,T\n",
        "1e300 $GPZDA 1e300\n",
        "7.25 $GPZDA nan\n"};
    for (const char* first : before) {
        for (int byte = 0; byte < 256; ++byte) {
            const std::string line = std::string(1, static_cast<char>(byte)) + "GPZDA,140211.00,15,12\r\n";
            ConversionState state;
            SentenceFields reference;
            const TwoRows firstRows = convertBoth(first, state, reference);
            ASSERT_EQ(firstRows.fast, firstRows.reference);
            const TwoRows rows = convertBoth(line, state, reference);
            ASSERT_EQ(rows.fast, rows.reference) << "after \"" << first << "\", first byte " << byte;
            ASSERT_TRUE(sameRecord(state.record(), reference)) << "after \"" << first << "\", first byte " << byte;
        }
    }
}

// Lines that store nothing between lines of every kind, in every order:
// each repeats the row of the line just before, never an older one.
TEST(StoresNothing, RepeatsTheLatestRow)
{
    // clang-format off
    const char* const kinds[] = {"1797343331.2419 $GNRMC,140211.10,A\n", "1797343332.5,$HEHDT,123.4,T\n",
                                 "1797343333.25 $GPGSV,3,1,12\n",          "1e300 $GPZDA 1e300\n",
                                 "3.5 $X 235959.999\n",                    "-0.0005\n"};
    // clang-format on
    for (const char* a : kinds) {
        for (const char* b : kinds) {
            ConversionState state;
            SentenceFields reference;
            for (const char* line : {a, "$GPGSA,A,3\n", b, "!AIVDM,1\n", "\n", a, "#\n"}) {
                const TwoRows rows = convertBoth(line, state, reference);
                ASSERT_EQ(rows.fast, rows.reference) << "\"" << a << "\", then \"" << b << "\": at \"" << line << "\"";
            }
            ASSERT_TRUE(sameRecord(state.record(), reference));
        }
    }
}

} // namespace
