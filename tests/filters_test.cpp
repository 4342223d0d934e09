// The standard filters by value, and the standard filters, procedural functions
// and basis matrices by identity, as the writer tells them apart.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "context/standard_functions.h"
#include "ri/ri.h"

namespace {

const RtFloat nan = std::numeric_limits<RtFloat>::quiet_NaN();

struct FilterCase {
    const char *filter;
    RtFilterFunc function;
    RtFloat x, y, xwidth, ywidth;
    double expected;
};

TEST(StandardFilters, WeightsAtChosenPoints) {
    const FilterCase cases[] = {
        {"gaussian", RiGaussianFilter, 0, 0, 2, 2, 1.0},
        {"gaussian", RiGaussianFilter, 1, 0, 2, 2, 0.1353353},
        {"gaussian", RiGaussianFilter, 0, -1, 2, 4, 0.6065307},  // exp(-0.5): y uses ywidth
        {"gaussian", RiGaussianFilter, 1, 1, 2, 2, 0.0183156},   // exp(-4)
        {"box", RiBoxFilter, 1, 0, 2, 2, 0.0},                   // exactly half a width
        {"box", RiBoxFilter, 0.999f, 0.999f, 2, 2, 1.0},
        {"box", RiBoxFilter, -0.999f, 0, 2, 2, 1.0},
        {"box", RiBoxFilter, 0, 1.5f, 2, 4, 1.0},
        {"box", RiBoxFilter, 0, 1.5f, 4, 2, 0.0},
        {"box", RiBoxFilter, nan, 0, 2, 2, 0.0},
        {"triangle", RiTriangleFilter, 0.5f, 0, 2, 2, 0.5},
        {"triangle", RiTriangleFilter, 0.5f, 0.75f, 2, 2, 0.25},
        {"triangle", RiTriangleFilter, -0.5f, 0, 2, 2, 0.5},
        {"triangle", RiTriangleFilter, 0, 1, 2, 4, 0.5},
        {"triangle", RiTriangleFilter, 1.5f, 0, 2, 2, 0.0},
        {"triangle", RiTriangleFilter, nan, 0, 2, 2, 0.0},
        {"triangle", RiTriangleFilter, 0, nan, 2, 2, 1.0},  // a failed comparison keeps the x weight
        {"catmull-rom", RiCatmullRomFilter, 0, 0, 1, 1, 2.0},
        {"catmull-rom", RiCatmullRomFilter, 0, 0, 7, 0.5f, 2.0},
        {"catmull-rom", RiCatmullRomFilter, 0.5f, 0, 2, 2, 1.125},
        {"catmull-rom", RiCatmullRomFilter, 0.3f, 0.4f, 100, 0.1f, 1.125},
        {"catmull-rom", RiCatmullRomFilter, 1, 0, 2, 2, 0.0},
        {"catmull-rom", RiCatmullRomFilter, 0, -1.5f, 2, 2, -0.125},
        {"catmull-rom", RiCatmullRomFilter, 2, 0, 2, 2, 0.0},
        {"catmull-rom", RiCatmullRomFilter, 2.5f, 0, 2, 2, 0.0},
        {"catmull-rom", RiCatmullRomFilter, 1.5f, 1.5f, 2, 2, 0.0},  // r > 2 on the diagonal
        {"sinc", RiSincFilter, 0, 0, 3, 3, 1.0},
        {"sinc", RiSincFilter, 0.00005f, 0, 3, 3, 1.0},
        {"sinc", RiSincFilter, 0.5f, 0, 3, 3, 0.6366198},
        {"sinc", RiSincFilter, 0.3f, -0.4f, 100, 0.1f, 0.6366198},
        {"sinc", RiSincFilter, 1.5f, 0, 3, 3, -0.2122066},
        {"sinc", RiSincFilter, 2, 0, 3, 3, 0.0},
        {"sinc", RiSincFilter, 2.5f, 0, 3, 3, 0.0},
    };
    for (const FilterCase &c : cases) {
        EXPECT_NEAR(c.function(c.x, c.y, c.xwidth, c.ywidth), c.expected, 1e-6)
            << c.filter << "(" << c.x << ", " << c.y << ", " << c.xwidth << ", " << c.ywidth
            << ")";
    }
}

// Read through volatiles, so the comparisons are made on the linked addresses
// and not decided by the compiler.
template <typename F>
std::uintptr_t addressOf(F function) {
    F volatile held = function;
    return reinterpret_cast<std::uintptr_t>(held);
}

TEST(StandardFunctions, EachHasAnAddressOfItsOwn) {
    const std::set<std::uintptr_t> addresses = {
        addressOf(RiGaussianFilter),
        addressOf(RiBoxFilter),
        addressOf(RiTriangleFilter),
        addressOf(RiCatmullRomFilter),
        addressOf(RiSincFilter),
        addressOf(RiProcDelayedReadArchive),
        addressOf(RiProcRunProgram),
        addressOf(RiProcDynamicLoad),
    };
    EXPECT_EQ(addresses.size(), 8u);
}

RtFloat ownFilter(RtFloat, RtFloat, RtFloat, RtFloat) { return 1; }
RtVoid ownProcedural(RtPointer, RtFloat) {}

// Each table against the names and addresses the binding gives: both ways,
// and nothing for a function or matrix of the caller's own, or null.
template <typename T, size_t N>
void expectNamed(const quill::StandardName<T> (&table)[N], const std::vector<std::pair<const char *, T>> &expected,
                 T own) {
    EXPECT_EQ(N, expected.size());
    for (const auto &[name, address] : expected) {
        EXPECT_STREQ(quill::standardName(table, address), name);
        EXPECT_EQ(quill::standardAddress(table, name), address) << name;
    }
    EXPECT_EQ(quill::standardName(table, own), nullptr);
    EXPECT_EQ(quill::standardName(table, T{}), nullptr);
    EXPECT_EQ(quill::standardAddress(table, "none of them"), T{});
    EXPECT_EQ(quill::standardAddress(table, nullptr), T{});
}

RtVoid ownProcedural2(RtContextHandle, RtFloat, RtInt, RtToken[], RtPointer[]) {}
RtVoid ownBound(RtContextHandle, RtFloat, RtBound, RtInt, RtToken[], RtPointer[]) {}
RtVoid ownHandler(RtInt, RtInt, RtString) {}

TEST(StandardFunctions, AreNamedByAddressAndFoundByName) {
    using quill::BasisAddress;
    RtFilterFunc volatile box = RiBoxFilter;
    expectNamed<RtFilterFunc>(quill::kStandardFilters,
                              {{"gaussian", RiGaussianFilter}, {"box", box}, {"triangle", RiTriangleFilter}, {"catmull-rom", RiCatmullRomFilter}, {"sinc", RiSincFilter}},
                              ownFilter);
    RtBasis copy;
    std::memcpy(copy, RiBezierBasis, sizeof copy);
    expectNamed<BasisAddress>(quill::kStandardBases,
                              {{"bezier", RiBezierBasis}, {"b-spline", RiBSplineBasis}, {"catmull-rom", RiCatmullRomBasis}, {"hermite", RiHermiteBasis}, {"power", RiPowerBasis}},
                              copy);
    expectNamed<RtProcSubdivFunc>(quill::kStandardProcedurals,
                                  {{"DelayedReadArchive", RiProcDelayedReadArchive}, {"RunProgram", RiProcRunProgram}, {"DynamicLoad", RiProcDynamicLoad}},
                                  ownProcedural);
    expectNamed<RtProc2SubdivFunc>(quill::kStandardProcedurals2,
                                   {{"DelayedReadArchive2", RiProc2DelayedReadArchive}, {"DynamicLoad", RiProc2DynamicLoad}},
                                   ownProcedural2);
    expectNamed<RtProc2BoundFunc>(quill::kStandardBounds, {{"SimpleBound", RiSimpleBound}, {"DSOBound", RiDSOBound}},
                                  ownBound);
    expectNamed<RtErrorHandler>(quill::kStandardErrorHandlers,
                                {{"print", RiErrorPrint}, {"abort", RiErrorAbort}, {"ignore", RiErrorIgnore}}, ownHandler);
}

TEST(StandardFunctions, AFilterOfTheCallersOwnIsWrittenAsNoName) {
    EXPECT_STREQ(quill::filterName(RiSincFilter), "sinc");
    EXPECT_STREQ(quill::filterName(ownFilter), "");
    EXPECT_STREQ(quill::filterName(nullptr), "");
}

TEST(StandardFunctions, ProceduralsDoNothing) {
    char data[] = "archive.rib";
    RiProcDelayedReadArchive(data, 1);
    RiProcRunProgram(data, 1);
    RiProcDynamicLoad(nullptr, 1);
    EXPECT_STREQ(data, "archive.rib");
}

// Data made by malloc, as the standard free function takes it: a leak here is
// what the sanitized run reports.
TEST(StandardFunctions, ProcFreeFreesMallocedData) {
    auto **strings = static_cast<char **>(std::malloc(2 * sizeof(char *)));
    ASSERT_NE(strings, nullptr);
    RiProcFree(strings);
    RiProcFree(nullptr);
}

// A basis M weighs the four control values at parameter t with [t^3 t^2 t 1] M.
// The weights and their derivatives at both ends fix all sixteen entries.
struct BasisCase {
    const char *name;
    const RtBasis &basis;
    double start[4], end[4], startSlope[4], endSlope[4];
};

std::vector<double> weights(const RtBasis &m, double t, bool slope) {
    const double powers[4] = {t * t * t, t * t, t, 1};
    const double slopes[4] = {3 * t * t, 2 * t, 1, 0};
    const double *row = slope ? slopes : powers;
    std::vector<double> w(4, 0.0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) w[j] += row[i] * m[i][j];
    return w;
}

void expectWeights(const std::vector<double> &actual, const double (&expected)[4],
                   const char *name, const char *where) {
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(actual[j], expected[j], 1e-6) << name << " " << where << " weight " << j;
}

TEST(StandardBasis, CurvesMeetTheirEnds) {
    const double s = 1.0 / 6, h = 0.5;
    const BasisCase cases[] = {
        {"bezier", RiBezierBasis, {1, 0, 0, 0}, {0, 0, 0, 1}, {-3, 3, 0, 0}, {0, 0, -3, 3}},
        {"b-spline", RiBSplineBasis, {s, 4 * s, s, 0}, {0, s, 4 * s, s}, {-h, 0, h, 0}, {0, -h, 0, h}},
        {"catmull-rom", RiCatmullRomBasis, {0, 1, 0, 0}, {0, 0, 1, 0}, {-h, 0, h, 0}, {0, -h, 0, h}},
        {"hermite", RiHermiteBasis, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}},
        {"power", RiPowerBasis, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 1, 0}, {3, 2, 1, 0}},
    };
    for (const BasisCase &c : cases) {
        expectWeights(weights(c.basis, 0, false), c.start, c.name, "at 0");
        expectWeights(weights(c.basis, 1, false), c.end, c.name, "at 1");
        expectWeights(weights(c.basis, 0, true), c.startSlope, c.name, "slope at 0");
        expectWeights(weights(c.basis, 1, true), c.endSlope, c.name, "slope at 1");
    }
}

}  // namespace
