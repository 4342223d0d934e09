#pragma once
// Token/value pairs gathered from the variable arguments of a list-form call.

#include <cstdarg>

#include "ri/ri.h"

namespace quill {

struct ParamList {
    static constexpr int kMaxPairs = 512;

    RtInt n = 0;
    RtToken tokens[kMaxPairs];
    RtPointer values[kMaxPairs];

    // Reads (token, value) pairs up to the first RI_NULL or the 512th pair;
    // nothing further is read.
    void collect(va_list args) {
        n = 0;
        while (n < kMaxPairs) {
            RtToken token = va_arg(args, RtToken);
            if (token == RI_NULL) break;
            tokens[n] = token;
            values[n] = va_arg(args, RtPointer);
            ++n;
        }
    }
};

}  // namespace quill

// Gathers the pairs that follow the named parameter `last` into `pairs`.
#define QUILL_COLLECT_PAIRS(pairs, last) \
    ::quill::ParamList pairs;            \
    do {                                 \
        va_list quillArgs;               \
        va_start(quillArgs, last);       \
        pairs.collect(quillArgs);        \
        va_end(quillArgs);               \
    } while (0)
