#include "convert/conversion_state.h"

#include "convert/time_line_reading.h"

SentenceFields& ConversionState::currentRecord()
{
    // The kept lines passed these checks when they were converted; a kept
    // stamp is the later line of the two.
    TimeLineShape shape{};
    if (timeLineKept_ && findTimeLine(timeLine_, shape) == LineStart::timeLine) {
        storeTimeLine(timeLine_, shape, fields_);
    }
    if (stampKept_ && findTimeLine(stamp_, shape) == LineStart::timestamp) {
        storeStamp(stamp_, shape, fields_);
    }
    timeLineKept_ = false;
    stampKept_ = false;
    return fields_;
}

SentenceFields& ConversionState::currentTimeFields()
{
    if (timeLineKept_) {
        TimeLineShape shape{};
        if (findTimeLine(timeLine_, shape) == LineStart::timeLine) {
            storeTimeLine(timeLine_, shape, fields_); // a kept stamp sets its leading value and tag later
        }
        timeLineKept_ = false;
    }
    return fields_;
}
