#pragma once
// Strings numbered in the order they are first given, up to a fixed count:
// the request names and the strings a fully binary stream defines once and
// then refers to by number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class DefinedStrings {
public:
    explicit DefinedStrings(size_t capacity) : capacity_(capacity) {}

    // The number of `text`; a string not seen before gets the next one and
    // sets `added`. -1 when it is new and every number is taken.
    long numberOf(std::string_view text, bool &added);

    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::uint32_t offset, length, hash;
    };
    void grow();

    size_t capacity_;
    std::string characters_;           // every string, one after the other
    std::vector<Entry> entries_;       // by number
    std::vector<std::int32_t> slots_;  // open addressing: a number, or -1
};

}  // namespace quill
