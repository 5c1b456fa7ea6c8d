// convertLine's steps after its test for a line that stores nothing
// (line_conversion.h): the two shapes' paths, then the general parser.
//
// Step 1: the common line shape from its bytes to its row.
// Input: any bytes. Accepts only a line of at least kTimeLineBytes bytes
// that findTimeLine finds of the common shape (time_line_reading.h says
// what that is).
// Guarantee: `row` is what convertLineReference writes, and the record,
// once filled from the kept bytes, what parseLogLineReference stores:
// - the record is filled by storeTimeLine, under its guarantee, from the
//   line's first bytes, kept and read by the same shape reading, so it is
//   the record the line would have given at once;
// - the row is written by writeTimeLineRow (format/time_line_format.h)
//   from the same bytes, its fields by writeTimestamp and writeSecondsOfDay
//   under their guarantees: the text formatFixed3Reference writes for the
//   record's values.
// Step 2, the stamped lines, has its contract at convertStampedLine. Where
// both decline (convertTimeOrStampedLine returns 0), `state` is untouched
// and `row` holds nothing, and step 4 takes the line.
#include "convert/line_conversion.h"

#include "convert/conversion_state.h"
#include "convert/time_line_reading.h"
#include "parse/log_line_parser.h"
#include "format/table_format.h"
#include "format/time_line_format.h"
#include "common/arithmetic.h"

#include <cstdint>
#include <cstring>

// convertLine copies a kept row whole into a row's room.
static_assert(ConversionState::kLastRowBytes <= kMaxTableLineLength);

namespace {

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

// Step 1: the row of a line of the common shape, whose first bytes are
// kept for the record.
[[gnu::always_inline]] inline std::size_t writeTimeLine(const char* text, const TimeLineShape& shape,
                                                        ConversionState& state, char* row)
{
    state.keepTimeLine(text);
    return writeTimeLineRow(text, shape, state.clockText(), row);
}

// Step 2: the other lines that begin as the common shape.
//
// Input: a line's first bytes at `text`, readable for kTimeLineBytes
// bytes, that findTimeLine found to start I.F S T S (where its parts lie is
// in `shape`), and the line's size. Accepts only a line whose text (up to
// its end or its first NUL) starts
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
// - where R sets no time field, the second column is the last row's
//   (copySecondColumn): the record's time fields are those that row was
//   written from, and every row's second column is the record's seconds of
//   day (each step that takes a line keeps its row).
// A line shorter than kTimeLineBytes is read from a copy padded with NULs
// (convertShortStampedLine), which end its text where the line ends: every
// byte the shape checks lies inside the line or is such a NUL, which no
// part of I.F S T S accepts.
// When it returns 0, `state` is untouched and `row` holds nothing.
// Inline: a third or more of the lines of real logs are such lines.
[[gnu::always_inline]] inline std::size_t convertStampedLine(const char* text, std::size_t size,
                                                             const TimeLineShape& shape, ConversionState& state,
                                                             char* row)
{
    TimeOfDayFields time; // time.stored: 0
    const char* const rest = text + timeOffset(shape);
    if (!restSetsNoTime(rest) && !scanTimeOfDayFast({rest, static_cast<std::size_t>(text + size - rest)}, time)) {
        return 0;
    }
    // The time fields now (the leading value and the tag are kept as the
    // line's bytes, for when a later line needs the record). Where the line
    // sets none of them, they and the second column stay as the last row
    // has them, a line of the common shape still holding them perhaps.
    char* const secondColumn = writeStampedFirstColumn(text, shape, row);
    const ConversionState::LastRow& last = state.lastRow();
    char* end = time.stored == 0 ? copySecondColumn(last.bytes, last.length, secondColumn) : nullptr;
    if (end == nullptr) {
        SentenceFields& fields = time.stored == 3 ? state.replacedTimeFields() : state.currentTimeFields();
        TypedNumber typedSecondsOfDay;
        storeTimeOfDay(time, fields, typedSecondsOfDay);
        end = writeSecondColumnFast(typedSecondsOfDay, fields.secondsOfDay, secondColumn);
    }
    state.keepStamp(text);
    return static_cast<std::size_t>(end - row);
}

// The same for a line shorter than kTimeLineBytes, read from a copy padded
// with NULs.
[[gnu::noinline]] std::size_t convertShortStampedLine(std::string_view line, ConversionState& state, char* row)
{
    char padded[kTimeLineBytes] = {};
    std::memcpy(padded, line.data(), line.size());
    TimeLineShape shape{};
    if (findTimeLine(padded, shape) != LineStart::timestamp) {
        return 0;
    }
    return convertStampedLine(padded, line.size(), shape, state, row);
}

// Steps 1 and 2, the part both shapes share read once: the row of the one
// that takes the line, or 0 where both decline.
[[gnu::always_inline]] inline std::size_t convertTimeOrStampedLine(std::string_view line, ConversionState& state,
                                                                   char* row)
{
    // Both shapes begin with a digit 1 to 9: most other lines end here.
    if (line.empty() || !mayBeginTimestamp(line.front())) {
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
        state.keepRow(row, length);
    }
    return length;
}

// Out of line: the paths before it stay small enough to be inlined into
// the reading loop.
[[gnu::noinline]] std::size_t convertGeneralLine(std::string_view line, ConversionState& state, char* row)
{
    SentenceFields& fields = state.currentRecord();
    TypedLine typed;
    if (!line.empty() && storesNothing(line.front())) {
        fields.secondsOfDay = computeSecondsOfDay(fields); // as every parse does
    } else if (!parseLogLineFast(line, fields, typed)) {
        parseLogLineReference(line, fields);
    }

    const std::size_t length = formatTableLineFast(typed, fields.leadingValue, fields.secondsOfDay, row);
    state.keepRow(row, length);
    return length;
}

} // namespace

// Flattened: the shapes' paths inlined here, in one call from the reading
// loop.
[[gnu::flatten]] std::size_t convertParsedLine(std::string_view line, ConversionState& state, char* row)
{
    // 1. The common shape, from its bytes straight to the row; 2. any other
    // line that begins with its timestamp and a short tag.
    if (const std::size_t length = convertTimeOrStampedLine(line, state, row); length != 0) {
        return length;
    }
    return convertGeneralLine(line, state, row);
}
