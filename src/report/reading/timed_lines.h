#pragma once

#include "report/reading/timed_line.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

// The timed lines, in chunks of kChunk: growing never copies them (a
// vector that doubles holds twice the lines for a moment, and reserves up
// to twice what it needs), and the memory is 12 bytes a line and one
// partly filled chunk. Indexes are 32-bit: more lines than that would take
// 48 GiB.
class TimedLines {
public:
    static constexpr std::size_t kChunkBits = 16;
    static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;
    static constexpr std::size_t kMaxLines = 0xffffffffU;

    // Throws std::bad_alloc past kMaxLines, as memory would run out first.
    void push_back(const TimedLine& line)
    {
        if ((size_ & (kChunk - 1)) == 0 && (size_ >> kChunkBits) == chunks_.size()) {
            addChunk();
        }
        chunks_[size_ >> kChunkBits][size_ & (kChunk - 1)] = line;
        ++size_;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TimedLine& operator[](std::size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    const TimedLine& operator[](std::size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    const TimedLine& back() const { return (*this)[size_ - 1]; }
    // To `count` lines or fewer, freeing the chunks past them.
    void shrink(std::size_t count);

    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TimedLine;
        using difference_type = std::ptrdiff_t;
        using pointer = TimedLine*;
        using reference = TimedLine&;

        iterator() = default;
        iterator(TimedLines* lines, std::size_t at) : lines_(lines), at_(at) {}
        reference operator*() const { return (*lines_)[at_]; }
        pointer operator->() const { return &(*lines_)[at_]; }
        reference operator[](difference_type n) const { return (*lines_)[at_ + static_cast<std::size_t>(n)]; }
        iterator& operator++() { return ++at_, *this; }
        iterator& operator--() { return --at_, *this; }
        // A plain value, as the standard's iterators return: a const one
        // would only stop it from being moved.
        iterator operator++(int) { return iterator(lines_, at_++); } // NOLINT(cert-dcl21-cpp)
        iterator operator--(int) { return iterator(lines_, at_--); } // NOLINT(cert-dcl21-cpp)
        iterator& operator+=(difference_type n) { return at_ += static_cast<std::size_t>(n), *this; }
        iterator& operator-=(difference_type n) { return at_ -= static_cast<std::size_t>(n), *this; }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b)
        {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.at_ <=> b.at_; }

    private:
        TimedLines* lines_ = nullptr;
        std::size_t at_ = 0;
    };
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size_); }

private:
    void addChunk();

    std::vector<std::unique_ptr<TimedLine[]>> chunks_;
    std::size_t size_ = 0;
};
