#pragma once
// Counts that geometric requests derive from their arguments. The caller's
// arrays are read only as far as the counts describe; a negative count
// describes nothing, and is reported.

#include <climits>
#include <cstdio>
#include <cstring>

#include "diagnostics/report.h"
#include "ri/ri.h"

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

// 1 + the largest of n point indices, the search starting from 0.
inline RtInt pointCount(const RtInt *indices, RtInt n) {
    RtInt largest = 0;
    for (RtInt i = 0; i < n; ++i)
        if (indices[i] > largest) largest = indices[i];
    return clampCount(1LL + largest);
}

// Whether a wrap mode is "periodic".
inline bool isPeriodic(RtToken wrap) { return wrap != nullptr && std::strcmp(wrap, "periodic") == 0; }

// Segments along `vertices` control points of a curve, or of one direction
// of a patch mesh, of order 2 (linear) or 4 (cubic) whose segments start
// `step` vertices apart; negative when there are too few vertices for one.
inline long long segmentCount(long long vertices, int order, RtInt step, bool periodic) {
    return periodic ? vertices / step : (vertices - order) / step + 1;
}

// Varying values along that run: one at each segment end.
inline long long segmentEnds(long long segments, bool periodic) { return periodic ? segments : segments + 1; }

// Elements a token of each class takes on a primitive (constant takes one).
// Each count is named where it is given, so that no two can change places.
struct VertexCount {
    RtInt n;
};
struct VaryingCount {
    RtInt n;
};
struct UniformCount {
    RtInt n;
};
struct ClassCounts {
    constexpr ClassCounts(VertexCount vertexCount, VaryingCount varyingCount, UniformCount uniformCount)
        : vertex(vertexCount.n), varying(varyingCount.n), uniform(uniformCount.n) {}
    RtInt vertex, varying, uniform;
};

// Every quadric: its four corners and one surface.
constexpr ClassCounts kQuadricCounts{VertexCount{4}, VaryingCount{4}, UniformCount{1}};

}  // namespace quill
