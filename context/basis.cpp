// The standard basis matrices of the binding; RiBasis names them by address.

#include "context/standard_functions.h"
#include "ri/ri.h"

// Rows run from the cubed term down to the constant, columns over the four control values. At 0
// only the last row counts, giving the first point.
RtBasis RiBezierBasis = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};

// The float numerators matter: integer division would turn the sixths into 0.
RtBasis RiBSplineBasis = {{-1.0f / 6, 3.0f / 6, -3.0f / 6, 1.0f / 6},
                          {3.0f / 6, -6.0f / 6, 3.0f / 6, 0},
                          {-3.0f / 6, 0, 3.0f / 6, 0},
                          {1.0f / 6, 4.0f / 6, 1.0f / 6, 0}};

RtBasis RiCatmullRomBasis = {{-1.0f / 2, 3.0f / 2, -3.0f / 2, 1.0f / 2},
                             {2.0f / 2, -5.0f / 2, 4.0f / 2, -1.0f / 2},
                             {-1.0f / 2, 0, 1.0f / 2, 0},
                             {0, 2.0f / 2, 0, 0}};

// Control values alternate point and tangent: start, its tangent, end, its tangent.
RtBasis RiHermiteBasis = {{2, 1, -2, 1}, {-3, -2, 3, -1}, {0, 1, 0, 0}, {1, 0, 0, 0}};

RtBasis RiPowerBasis = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

namespace quill {

// Matches by address, so a copy with equal numbers yields null.
const char *basisName(const RtFloat (*basis)[4]) {
    if (basis == nullptr) return nullptr;
    if (basis == RiBezierBasis) return "bezier";
    if (basis == RiBSplineBasis) return "b-spline";
    if (basis == RiCatmullRomBasis) return "catmull-rom";
    if (basis == RiHermiteBasis) return "hermite";
    if (basis == RiPowerBasis) return "power";
    return nullptr;
}

}  // namespace quill
