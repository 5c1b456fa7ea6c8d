// The record's values of a line of the common shape (time_line_reading.h),
// read when a later line needs the record.
#include "convert/time_line_reading.h"

#include <cstring>

void storeStamp(const char* text, const TimeLineShape& shape, SentenceFields& fields)
{
    fields.leadingValue = timestampValue(text, shape);
    // Eight bytes are always copied: a tag has at most seven, so its separator or later bytes may
    // come along until the terminator below cuts them off.
    std::memcpy(fields.tag, text + tagOffset(shape), 8);
    fields.tag[shape.tagLength] = '\0';
}

void storeTimeLine(const char* text, const TimeLineShape& shape, SentenceFields& fields)
{
    const char* const time = text + timeOffset(shape);
    // Used only by the clock form; in the counts form findClockTime stops at the separator after
    // the first digit, before setting it.
    const int secondsFractionDigits = shape.secondsFractionDigits;
    storeStamp(text, shape, fields);
    // "7,5,30" gives 7, 5 and 30: the single digits sit at offsets 0 and 2, the seconds from 4.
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
        // "12.34" becomes 12 * 100 + 34 = 1234, then 1234 / 100 below, so rounding happens once.
        secondsDigits = secondsDigits * kPowersOfTen[secondsFractionDigits] +
                        digitsValue(time + 7, secondsFractionDigits);
    }
    fields.seconds = static_cast<double>(secondsDigits) / kExactPowersOfTen[secondsFractionDigits];
    fields.secondsOfDay = computeSecondsOfDay(fields);
}
