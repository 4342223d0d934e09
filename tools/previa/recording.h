#pragma once
// Requests kept for replay, packed into blocks of bytes: each takes little
// more than its values, where a RibRequest of its own would take several
// allocations, and the blocks never grow by copying.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quill/ribreader.h"

namespace quill::previa {

class Recording {
public:
    // The bytes `request` takes in a recording.
    static size_t sizeOf(const RibRequest &request);

    void append(const RibRequest &request);
    size_t requests() const { return requests_; }
    size_t bytes() const { return bytes_; }

    // Rebuilds every request in order in `scratch` and calls each(scratch).
    template <typename Each>
    void replay(RibRequest &request, Each each) const {
        Scratch scratch;
        for (const Block &block : blocks_) {
            for (size_t at = 0; at < block.size();) {
                at = read(block, at, request, scratch);
                each(static_cast<const RibRequest &>(request));
            }
        }
    }

private:
    using Block = std::vector<unsigned char>;
    // Values on their way from a block into a request.
    struct Scratch {
        std::vector<std::string_view> strings;
        std::vector<int32_t> integers;
        std::vector<float> floats;
    };
    static size_t read(const Block &block, size_t at, RibRequest &out, Scratch &scratch);

    std::vector<Block> blocks_;  // a request never spans two
    size_t bytes_ = 0, requests_ = 0;
};

}  // namespace quill::previa
