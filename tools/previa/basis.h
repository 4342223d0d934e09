#pragma once
// Spline bases for cubic curves: a point of a segment at t is
// [t^3 t^2 t 1] * matrix * (four control points); `step` control points
// lead from one segment to the next.

#include <string_view>

namespace quill::previa {

struct SplineBasis {
    double m[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};  // Bézier
    int step = 3;
};

// The basis of a standard name ("bezier", "b-spline", "catmull-rom",
// "hermite", "power") with its usual step; false for another name.
bool namedBasis(std::string_view name, SplineBasis &out);

}  // namespace quill::previa
