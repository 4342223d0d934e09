// The standard pixel filters and procedural functions of the binding.

#include <cmath>
#include <cstdlib>

#include "ri/ri.h"

// Widths are full widths, so u and v reach 1 at the edge, where the weight is exp(-2), about
// 0.135. Nothing is cut off beyond it.
RtFloat RiGaussianFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth) {
    const double u = x / (xwidth * 0.5);
    const double v = y / (ywidth * 0.5);
    return static_cast<RtFloat>(std::exp(-2.0 * (u * u + v * v)));
}

RtFloat RiBoxFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth) {
    // Strict comparisons: the edge, and NaN, fall outside.
    const bool inside =
        std::fabs(double(x)) < xwidth * 0.5 && std::fabs(double(y)) < ywidth * 0.5;
    return inside ? 1.0f : 0.0f;
}

RtFloat RiTriangleFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth) {
    const double a = 1.0 - std::fabs(double(x)) / (xwidth * 0.5);
    const double b = 1.0 - std::fabs(double(y)) / (ywidth * 0.5);
    const double m = b < a ? b : a;  // a when b is NaN
    // Written as `>=` so that a NaN, like a point outside, gives 0.
    return m >= 0.0 ? static_cast<RtFloat>(m) : 0.0f;
}

// Depends only on the distance from the centre, with a fixed radius of 2 whatever the widths.
RtFloat RiCatmullRomFilter(RtFloat x, RtFloat y, RtFloat /*xwidth*/, RtFloat /*ywidth*/) {
    const double r2 = double(x) * x + double(y) * y;
    if (r2 > 4.0) return 0.0f;
    const double r = std::sqrt(r2);
    // The two cubics meet at 0 when r is 1, and the outer one returns to 0 at 2. The peak is 2,
    // and r = 1.5 gives -0.125.
    const double weight = r < 1.0 ? r2 * (3.0 * r - 5.0) + 2.0 : r2 * (5.0 - r) - 8.0 * r + 4.0;
    return static_cast<RtFloat>(weight);
}

// Also radial with a fixed radius of 2; the widths play no part.
RtFloat RiSincFilter(RtFloat x, RtFloat y, RtFloat /*xwidth*/, RtFloat /*ywidth*/) {
    const double exact = std::sqrt(double(x) * x + double(y) * y);
    if (exact > 2.0) return 0.0f;
    const RtFloat r = static_cast<RtFloat>(exact);
    // Avoids 0/0 at the centre, where sin(a)/a tends to 1.
    if (r < 0.0001f) return 1.0f;
    const double a = double(r) * double(3.1415927f);
    return static_cast<RtFloat>(std::sin(a) / a);
}

namespace {
// The procedural functions do nothing, yet each must keep an address of its
// own: reading a distinct volatile gives every body different code, so no
// identical-code folding can merge them.
volatile const unsigned char delayedReadArchiveMark = 1;
// Only the differences between these values matter; two equal ones could let their functions be
// merged.
volatile const unsigned char runProgramMark = 2;
volatile const unsigned char dynamicLoadMark = 3;
volatile const unsigned char delayedReadArchive2Mark = 4;
volatile const unsigned char dynamicLoad2Mark = 5;
volatile const unsigned char simpleBoundMark = 6;
volatile const unsigned char dsoBoundMark = 7;
}  // namespace

RtVoid RiProcDelayedReadArchive(RtPointer /*data*/, RtFloat /*detail*/) {
    (void)delayedReadArchiveMark;
}

// Casting a volatile to void still reads it, so this statement is what keeps the body distinct.
RtVoid RiProcRunProgram(RtPointer /*data*/, RtFloat /*detail*/) { (void)runProgramMark; }

RtVoid RiProcDynamicLoad(RtPointer /*data*/, RtFloat /*detail*/) { (void)dynamicLoadMark; }

RtVoid RiProcFree(RtPointer data) { std::free(data); }

RtVoid RiProc2DelayedReadArchive(RtContextHandle, RtFloat, RtInt, RtToken[], RtPointer[]) { (void)delayedReadArchive2Mark; }
RtVoid RiProc2DynamicLoad(RtContextHandle, RtFloat, RtInt, RtToken[], RtPointer[]) { (void)dynamicLoad2Mark; }
RtVoid RiSimpleBound(RtContextHandle, RtFloat, RtBound, RtInt, RtToken[], RtPointer[]) { (void)simpleBoundMark; }
RtVoid RiDSOBound(RtContextHandle, RtFloat, RtBound, RtInt, RtToken[], RtPointer[]) { (void)dsoBoundMark; }
