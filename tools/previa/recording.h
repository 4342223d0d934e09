#pragma once
// Requests kept for replay, packed into blocks of bytes: each takes little
// more than its values, where a Request of its own would take several
// allocations, and the blocks never grow by copying.

#include <cstddef>
#include <vector>

#include "rib_reader.h"

namespace quill::previa {

class Recording {
public:
    // The bytes `request` takes in a recording.
    static size_t sizeOf(const Request &request);

    void append(const Request &request);
    size_t requests() const { return requests_; }
    size_t bytes() const { return bytes_; }

    // Rebuilds every request in order in `scratch` and calls each(scratch).
    template <typename Each>
    void replay(Request &scratch, Each each) const {
        for (const Block &block : blocks_) {
            for (size_t at = 0; at < block.size();) {
                at = read(block, at, scratch);
                each(static_cast<const Request &>(scratch));
            }
        }
    }

private:
    using Block = std::vector<unsigned char>;
    static size_t read(const Block &block, size_t at, Request &out);

    std::vector<Block> blocks_;  // a request never spans two
    size_t bytes_ = 0, requests_ = 0;
};

}  // namespace quill::previa
