/*
 * Groups timed lines into epochs, one for each run of lines that report the same second, and finds
 * where an epoch's lines begin. buildEpochs drops the lines of untimed types, then walks the rest
 * once: it sorts each run by stamp, adds its line count to the table and counts the interval to
 * the next run. The table keeps one start per eight epochs, and a lookup adds the counts of the
 * epochs before it in its group. Lines must arrive ordered by second, since a run ends at the
 * first line with another one.
 */
#include "report/analysis/epochs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// A table has no types: its rows with a time of day are all used.
std::vector<bool> timedTags(const std::vector<TagCount>& tags, bool table)
{
    std::vector<bool> timed(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const TagCount& tag = tags[i];
        // The 90% test in integers: 9 valid of 10 lines pass as 90 >= 90, 8 of 9 fail as 80 < 81.
        // A type without lines would pass as 0 >= 0, hence the test for validTime > 0.
        timed[i] = tag.validTime > 0 && (table || tag.validTime * 10 >= tag.lines * 9);
    }
    return timed;
}

double firstTimedPc(const std::vector<TagCount>& tags, const std::vector<bool>& timedTag)
{
    double pc = 0.0;
    std::uint64_t firstLine = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const TagCount& tag = tags[i];
        // Earliest by line number, not by leading number. A firstLine of 0 stands for none found
        // yet, so tags with a firstTimedLine of 0 are passed over.
        if (timedTag[i] && tag.firstTimedLine > 0 && (firstLine == 0 || tag.firstTimedLine < firstLine)) {
            firstLine = tag.firstTimedLine;
            pc = tag.firstTimedPc;
        }
    }
    return pc;
}

// The sum of the first `count` (0 to 7) of eight byte counts of at most 64:
// in 16-bit lanes, so that no sum carries into the next.
std::uint32_t sumOfFirstBytes(std::uint64_t counts, std::size_t count)
{
    // Keeps the lowest `count` bytes: 2 gives the mask 0xFFFF, 0 gives 0. A count of 8 would shift
    // by all 64 bits, which is undefined.
    const std::uint64_t first = counts & ((std::uint64_t{1} << (8 * count)) - 1);
    const std::uint64_t pairs = (first & 0x00FF00FF00FF00FFULL) + ((first >> 8) & 0x00FF00FF00FF00FFULL);
    // The product gathers all four lanes in the top one, and the shift brings it down. Counts 3,
    // 1, 2 make lanes of 4 and 2 and so 6; the largest sum, 7 * 64 = 448, fits a lane.
    return static_cast<std::uint32_t>((pairs * 0x0001000100010001ULL) >> 48);
}

// Stable: lines of equal stamps stay in the log's order. An epoch holds at
// most kLinesPerEpoch lines, mostly in order already.
void sortByStamp(TimedLines& lines, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin + 1; i < end; ++i) {
        const TimedLine line = lines[i];
        const std::int64_t stamp = line.stampUs();
        std::size_t j = i;
        // Strictly greater: with >= lines of equal stamps would change places.
        for (; j > begin && lines[j - 1].stampUs() > stamp; --j) {
            lines[j] = lines[j - 1];
        }
        lines[j] = line;
    }
}

// The intervals between consecutive epochs, in whole seconds.
class IntervalCount {
public:
    void add(std::int64_t interval)
    {
        // Also guards the index, as count_ has entries 0 to kLongest.
        if (interval >= 1 && interval <= kLongest) {
            ++count_[static_cast<std::size_t>(interval)];
        }
    }
    // The most common (the shorter among equals; 1 when there are none).
    std::int64_t usual() const
    {
        std::int64_t usual = 1;
        for (std::int64_t interval = 2; interval <= kLongest; ++interval) {
            // A longer interval has to be strictly more common: three of 1 s and three of 2 s
            // leave 1.
            if (count_[static_cast<std::size_t>(interval)] > count_[static_cast<std::size_t>(usual)]) {
                usual = interval;
            }
        }
        return usual;
    }

private:
    // Longer intervals than this are gaps whatever the cadence.
    static constexpr std::int64_t kLongest = 3600;
    std::vector<std::uint64_t> count_ = std::vector<std::uint64_t>(kLongest + 1, 0);
};

} // namespace

std::uint32_t EpochTable::selectFirstLine(std::size_t e) const
{
    std::uint64_t counts = 0;
    // Loads the counts of e's whole group at once. addEpoch's padding to eight keeps this read
    // inside the vector for the last group too.
    std::memcpy(&counts, lineCount_.data() + (e & ~std::size_t{7}), sizeof counts);
    if constexpr (std::endian::native == std::endian::big) {
        // sumOfFirstBytes expects the group's first epoch in the lowest byte, as a little-endian
        // load puts it.
        counts = __builtin_bswap64(counts);
    }
    // Epoch 10 is in group 1: the start of epoch 8 plus the counts of epochs 8 and 9.
    return groupStart_[e >> 3] + sumOfFirstBytes(counts, e & 7);
}

void EpochTable::addEpoch(std::uint32_t count)
{
    if ((count_ & 7) == 0) {
        groupStart_.push_back(nextLine_);
        lineCount_.resize(lineCount_.size() + 8, 0);
    }
    lineCount_[count_++] = static_cast<std::uint8_t>(count);
    nextLine_ += count;
}


std::int64_t EpochTable::sinceFirstUs(std::size_t e) const
{
    // lines[0] has the smallest stamp of the first epoch, because buildEpochs has sorted that
    // epoch's lines.
    return lines[firstLine(e)].stampUs() - lines[0].stampUs();
}

std::int64_t EpochTable::offsetUs(std::size_t e) const
{
    const TimedLine& first = lines[firstLine(e)];
    // Milliseconds within the second, taken as an integer from the packed value because the placed
    // fraction is a float: 12345 in the low 16 bits gives 345.
    const std::uint32_t msOfSecond = (first.reported() & 0xffff) % 1000;
    return first.stampUs() - (place(first).second * 1000000 + static_cast<std::int64_t>(msOfSecond) * 1000);
}

EpochTable buildEpochs(const std::vector<TagCount>& tags, bool table, TimedLines timed)
{
    EpochTable epochs;
    epochs.table = table;
    epochs.timedTag = timedTags(tags, table);
    epochs.firstTimedPc = firstTimedPc(tags, epochs.timedTag);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        if (epochs.timedTag[timed[i].tag()]) {
            // Compacts in place and in order; kept never passes i, so no line is overwritten
            // before it is read.
            timed[kept++] = timed[i];
        }
    }
    timed.shrink(kept);
    epochs.lines = std::move(timed);
    TimedLines& lines = epochs.lines;
    IntervalCount intervals;
    std::int64_t nextSecond = lines.empty() ? 0 : epochs.place(lines[0]).second;
    for (std::size_t begin = 0; begin < lines.size();) {
        const std::int64_t second = nextSecond;
        std::size_t end = begin + 1;
        for (; end < lines.size(); ++end) {
            // On a break this is the second of the next epoch, which the next round takes over, so
            // each line is placed only once here.
            nextSecond = epochs.place(lines[end]).second;
            if (nextSecond != second) {
                break;
            }
        }
        sortByStamp(lines, begin, end);
        epochs.addEpoch(static_cast<std::uint32_t>(end - begin));
        if (end < lines.size()) {
            intervals.add(nextSecond - second);
        }
        begin = end;
    }
    epochs.interval = intervals.usual();
    return epochs;
}

std::int64_t epochInterval(const EpochTable& epochs)
{
    return epochs.interval;
}
