// The converter writes a line whose first byte stops "%lf" at once from the
// record as it is, without parsing it: sscanf must agree, for every byte.
#include "convert/line_conversion.h"
#include "parse/log_line_parser.h"
#include "line_conversion_testing.h"
#include "sentence_fields_testing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kRests[] = {"", "1797343331.198,$GPZDA,140211.00,15,12,2026,00,00*60\r", "nf 1 $GPGGA,1,2,3",
                              "an", "x12", " 12.5 $T 123456.5", "\r"};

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

// After a line of each kind (the common shape, whose record is kept for
// later, and a general one), a line that stores nothing gives the
// reference's row.
TEST(StoresNothing, RowIsTheReferenceRow)
{
    const char* const before[] = {"1797343331.2419 $GNRMC,140211.10,A,4807.0381,N,01131.0004,E,0.02,84.4,151226,,,A*57\r\n",
                                  "1797343331.219,$GPGGA,140211.00,4807.0381,N\n", "12.5 $HEHDT,123.4,T\n"};
    for (const char* first : before) {
        for (int byte = 0; byte < 256; ++byte) {
            const std::string line = std::string(1, static_cast<char>(byte)) + "GPZDA,140211.00,15,12\r\n";
            ConversionState state;
            SentenceFields reference;
            const TwoRows firstRows = convertBoth(first, state, reference);
            ASSERT_EQ(firstRows.fast, firstRows.reference);
            const TwoRows rows = convertBoth(line, state, reference);
            ASSERT_EQ(rows.fast, rows.reference) << "after \"" << first << "\", first byte " << byte;
        }
    }
}

} // namespace
