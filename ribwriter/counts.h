#pragma once
// Counts that geometric requests derive from their arguments. The caller's
// arrays are read only as far as the counts describe; a negative count
// describes nothing, and is reported.

#include <climits>
#include <cstdio>

#include "report.h"
#include "ri.h"

namespace quill {

// `value`, or 0 after a report when it is negative.
inline RtInt checkedCount(const char *request, const char *what, RtInt value) {
    if (value >= 0) return value;
    reportf("quill: %s: negative %s %d taken as 0\n", request, what, value);
    return 0;
}

// A derived count brought into the range of RtInt; a negative one is 0.
inline RtInt clampCount(long long value) {
    return value < 0 ? 0 : value > INT_MAX ? INT_MAX
                                           : static_cast<RtInt>(value);
}

// The sum of n entries, each negative entry taken as 0 (and reported).
inline RtInt sumOfCounts(const char *request, const char *what, const RtInt *values, RtInt n) {
    long long sum = 0;
    for (RtInt i = 0; i < n; ++i) sum += checkedCount(request, what, values[i]);
    return clampCount(sum);
}

}  // namespace quill
