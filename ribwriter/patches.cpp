// Basis, patch, patch-mesh, trim-curve and NURBS requests.

#include <cstdio>
#include <cstring>

#include "context/standard_functions.h"
#include "diagnostics/report.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

RtVoid RibWriter::Basis(RtBasis ubasis, RtInt ustep, RtBasis vbasis, RtInt vstep) {
    if (!arraysPresent("Basis", {{"ubasis", ubasis, 16}, {"vbasis", vbasis, 16}})) return;
    print(Request::Basis, " ");
    if (const char *name = standardName(kStandardBases, ubasis))
        print("%s", name);
    else
        writeFloatArray(&ubasis[0][0], 16);
    print(" %d ", ustep);
    if (const char *name = standardName(kStandardBases, vbasis))
        print("%s", name);
    else
        writeFloatArray(&vbasis[0][0], 16);
    print(" %d\n", vstep);
    vBasisStep = vstep;
    uBasisStep = ustep;
}

RtVoid RibWriter::PatchV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    const bool bilinear = type != nullptr && std::strcmp(type, "bilinear") == 0;
    const ClassCounts counts{VertexCount{bilinear ? 4 : 16}, VaryingCount{4}, UniformCount{1}, FaceCornerCount{4}};
    if (onlyChecks(lengths)) return checkPairs("Patch", &counts, n, tokens, values, lengths);
    print(Request::Patch, " %s", type);
    writeCountedParamList(counts, n, tokens, values, lengths);
}

RtVoid RibWriter::PatchMeshV(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules("PatchMesh", lengths);
    const bool bilinear = type != nullptr && std::strcmp(type, "bilinear") == 0;
    const bool bicubic = type != nullptr && std::strcmp(type, "bicubic") == 0;
    // Checked before anything is written, so that a request that cannot be
    // counted leaves no half line behind.
    if (!bilinear && !bicubic) {
        reportLine(RIE_BADTOKEN, RIE_ERROR, "PatchMesh", "quill: unknown patch type %s\n", type != nullptr ? type : "");
        return;
    }
    if (bicubic && (uBasisStep <= 0 || vBasisStep <= 0)) {
        rules.leftOut(RIE_RANGE, "basis steps %d and %d cannot divide a bicubic mesh", uBasisStep, vBasisStep);
        return;
    }
    nu = rules.count("nu", nu);
    nv = rules.count("nv", nv);
    const bool uperiodic = isPeriodic(uwrap), vperiodic = isPeriodic(vwrap);
    const int order = bilinear ? 2 : 4;
    const long long upatches = segmentCount(nu, order, bilinear ? 1 : uBasisStep, uperiodic);
    const long long vpatches = segmentCount(nv, order, bilinear ? 1 : vBasisStep, vperiodic);
    // Too few vertices for one patch make a factor negative; it is taken as 0
    // so that two negative factors cannot multiply into a positive count.
    const long long uvarying = atLeastZero(segmentEnds(upatches, uperiodic));
    const long long vvarying = atLeastZero(segmentEnds(vpatches, vperiodic));
    const ClassCounts counts{VertexCount{1LL * nu * nv}, VaryingCount{uvarying * vvarying}, UniformCount{atLeastZero(upatches) * atLeastZero(vpatches)}, FaceCornerCount{uvarying * vvarying}};
    if (!writes(rules, counts, n, tokens, values, lengths)) return;
    print(Request::PatchMesh, " %s %d %s %d %s", type, nu, uwrap, nv, vwrap);
    writeCountedParamList(counts, n, tokens, values, lengths);
}

RtVoid RibWriter::TrimCurve(RtInt nloops, RtInt ncurves[], RtInt order[], RtFloat knot[], RtFloat min[], RtFloat max[], RtInt n[], RtFloat u[], RtFloat v[], RtFloat w[], const Lengths *lengths) {
    namespace a = argument::TrimCurve;
    ArrayRules rules("TrimCurve", lengths);
    if (!rules.countFrom(nloops, a::ncurves, "ncurves")) return;
    nloops = rules.count("nloops", nloops);
    if (!rules.present("ncurves", ncurves, nloops)) return;
    const RtInt curves = rules.arrayCount("order", rules.sum("ncurves", ncurves, nloops));
    if (curves < 0 ||
        !rules.agree(rules.length(a::order) == curves && rules.length(a::min) == curves && rules.length(a::max) == curves && rules.length(a::n) == curves,
                     "order, min, max and n take one entry for each curve") ||
        !rules.present({{"n", n, curves}, {"order", order, curves}}))
        return;
    const long long pointSum = rules.sum("n", n, curves);
    const long long knotSum = rules.sum("order", order, curves) + pointSum;
    const RtInt points = rules.arrayCount("u", pointSum);
    const RtInt knots = rules.arrayCount("knot", knotSum);
    if (points < 0 || knots < 0 ||
        !rules.agree(rules.length(a::knot) == knots && rules.length(a::u) == points && rules.length(a::v) == points && rules.length(a::w) == points,
                     "the knots or the control points do not match the orders and point counts") ||
        !rules.present({{"knot", knot, knots}, {"min", min, curves}, {"max", max, curves}, {"u", u, points}, {"v", v, points}, {"w", w, points}}) ||
        !rules.write())
        return;
    print(Request::TrimCurve, " ");
    writeIntArray(ncurves, nloops);
    writeIntArray(order, curves);
    writeFloatArray(knot, knots);
    print(" ");
    writeFloatArray(min, curves);
    print(" ");
    writeFloatArray(max, curves);
    print(" ");
    writeIntArray(n, curves);
    writeFloatArray(u, points);
    print(" ");
    writeFloatArray(v, points);
    print(" ");
    writeFloatArray(w, points);
    newline();
}

RtVoid RibWriter::NuPatchV(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax, RtInt nv, RtInt vorder, RtFloat vknot[], RtFloat vmin, RtFloat vmax, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    namespace a = argument::NuPatch;
    ArrayRules rules("NuPatch", lengths);
    nu = rules.count("nu", nu);
    nv = rules.count("nv", nv);
    uorder = rules.count("uorder", uorder);
    vorder = rules.count("vorder", vorder);
    const RtInt uknots = rules.arrayCount("uknot", 1LL * nu + uorder);
    const RtInt vknots = rules.arrayCount("vknot", 1LL * nv + vorder);
    if (uknots < 0 || vknots < 0 ||
        !rules.agree(rules.length(a::uknot) == uknots && rules.length(a::vknot) == vknots, "the knot vectors take nu + uorder and nv + vorder knots") ||
        !rules.present({{"uknot", uknot, uknots}, {"vknot", vknot, vknots}}))
        return;
    // Fewer control points than the order leave no span; each factor is kept
    // from going negative, so that two cannot multiply into a positive count.
    const long long uspans = 1LL * nu - uorder, vspans = 1LL * nv - vorder;
    const long long uvarying = atLeastZero(uspans + 2), vvarying = atLeastZero(vspans + 2);
    const long long uuniform = atLeastZero(uspans + 1), vuniform = atLeastZero(vspans + 1);
    const ClassCounts counts{VertexCount{1LL * nu * nv}, VaryingCount{uvarying * vvarying}, UniformCount{uuniform * vuniform}, FaceCornerCount{uvarying * vvarying}};
    if (!writes(rules, counts, n, tokens, values, lengths)) return;
    print(Request::NuPatch, " %d %d ", nu, uorder);
    writeFloatArray(uknot, uknots);
    print(" %f %f %d %d ", umin, umax, nv, vorder);
    writeFloatArray(vknot, vknots);
    print(" %f %f ", vmin, vmax);
    writeCountedParamList(counts, n, tokens, values, lengths);
}

}  // namespace quill
