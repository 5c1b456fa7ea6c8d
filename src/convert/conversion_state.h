#pragma once

// What the line converter carries from one line to the next. Every row is
// the record's two values as the reference writes them; the rest is kept
// so that most lines need neither the record nor a formatter:
//
// | kept value  | what it is                             | keyed on      | reset                                |
// |-------------|----------------------------------------|---------------|--------------------------------------|
// | record      | the fields as parseLogLineReference    | -             | never: each line sets the fields the |
// |             | leaves them, but for what the two kept |               | pattern reaches                      |
// |             | lines below hold back                  |               |                                      |
// | time line   | the first kTimeLineBytes bytes of the  | -             | read into the record when a later    |
// |             | last line of the common shape, whose   |               | line needs it or its time fields;    |
// |             | five values the record has not got yet |               | dropped by the next line of the      |
// |             |                                        |               | shape, or by a stamped line that     |
// |             |                                        |               | sets all three time fields           |
// | stamp       | the first kTimeLineBytes bytes of the  | -             | read into the record when a later    |
// |             | last stamped line, whose leading value |               | line needs it; dropped by the next   |
// |             | and tag go over the time line's        |               | line of the common shape             |
// | clock text  | the hhmmss a line of the common shape  | its six       | replaced when such a line has        |
// |             | last wrote, and its whole seconds as   | characters    | another                              |
// |             | the row's text                         |               |                                      |
// | last row    | the row last written, when it fits in  | -             | replaced by every row; none after a  |
// |             | kLastRowBytes                          |               | longer one                           |
//
// The last row needs no key: it is the record's row for as long as no line
// changes the record, which is what a line that stores nothing does
// (convertLine's step 3). The kept lines are read into the record by the
// same shape reading that took them (time_line_reading.h).

#include "parse/sentence_fields.h"
#include "format/time_line_format.h"
#include "common/time_line_shape.h"

#include <cstddef>
#include <cstring>

class ConversionState {
public:
    static constexpr std::size_t kLastRowBytes = 32;
    struct LastRow {
        std::size_t length = 0; // 0: none kept
        char bytes[kLastRowBytes] = {};
    };

    ConversionState() = default;
    explicit ConversionState(const SentenceFields& record) : fields_(record) {}

    // The record as the reference path would have left it: the kept lines
    // are read into it first. The converter's steps change it through
    // currentRecord; tests and fuzz targets read it through record.
    const SentenceFields& record() { return currentRecord(); }
    SentenceFields& currentRecord();
    // The same for the time fields alone, which a kept stamp leaves alone.
    SentenceFields& currentTimeFields();
    // The record for a line that sets all three time fields: the kept time
    // line, whose fields that line and a kept stamp would all replace, is
    // dropped.
    SentenceFields& replacedTimeFields()
    {
        timeLineKept_ = false;
        return fields_;
    }

    // The first kTimeLineBytes bytes of a line of the common shape (step
    // 1), or of a stamped line (step 2), kept for when a later line needs
    // the record.
    void keepTimeLine(const char* text)
    {
        std::memcpy(timeLine_, text, kTimeLineBytes);
        timeLineKept_ = true;
        stampKept_ = false; // the line sets the leading value and the tag too
    }
    void keepStamp(const char* text)
    {
        std::memcpy(stamp_, text, kTimeLineBytes);
        stampKept_ = true;
    }
    bool keepsTimeLine() const { return timeLineKept_; }
    bool keepsStamp() const { return stampKept_; }

    ClockText& clockText() { return clockText_; }

    const LastRow& lastRow() const { return lastRow_; }
    // Keeps a row just written (`row` has room for kMaxTableLineLength).
    void keepRow(const char* row, std::size_t length)
    {
        std::memcpy(lastRow_.bytes, row, kLastRowBytes); // past the row: never written out
        lastRow_.length = length <= kLastRowBytes ? length : 0;
    }

private:
    SentenceFields fields_;
    bool timeLineKept_ = false;
    bool stampKept_ = false;
    char timeLine_[kTimeLineBytes] = {};
    char stamp_[kTimeLineBytes] = {};
    ClockText clockText_;
    LastRow lastRow_;
};
