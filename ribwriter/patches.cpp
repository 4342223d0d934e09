// Basis, patch, patch-mesh, trim-curve and NURBS requests.

#include <cstdio>
#include <cstring>

#include "counts.h"
#include "report.h"
#include "rib_writer.h"
#include "standard_functions.h"

namespace quill {

namespace {

bool isPeriodic(RtToken wrap) { return wrap != nullptr && std::strcmp(wrap, "periodic") == 0; }

}  // namespace

RtVoid RibWriter::Basis(RtBasis ubasis, RtInt ustep, RtBasis vbasis, RtInt vstep) {
    print("Basis ");
    if (const char *name = basisName(ubasis))
        print("\"%s\"", name);
    else
        writeFloatArray(&ubasis[0][0], 16);
    print(" %d ", ustep);
    if (const char *name = basisName(vbasis))
        print("\"%s\"", name);
    else
        writeFloatArray(&vbasis[0][0], 16);
    print(" %d\n", vstep);
    vBasisStep = vstep;
    uBasisStep = ustep;
}

RtVoid RibWriter::PatchV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) {
    const bool bilinear = type != nullptr && std::strcmp(type, "bilinear") == 0;
    print("Patch \"%s\"", type);
    writeCountedParamList(bilinear ? 4 : 16, 4, 1, 4, n, tokens, values);
}

RtVoid RibWriter::PatchMeshV(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, RtInt n, RtToken tokens[], RtPointer values[]) {
    const bool bilinear = type != nullptr && std::strcmp(type, "bilinear") == 0;
    const bool bicubic = type != nullptr && std::strcmp(type, "bicubic") == 0;
    // Checked before anything is written, so that a request that cannot be
    // counted leaves no half line behind.
    if (!bilinear && !bicubic) {
        reportf("quill: unknown patch type %s\n", type != nullptr ? type : "");
        return;
    }
    if (bicubic && (uBasisStep <= 0 || vBasisStep <= 0)) {
        reportf("quill: PatchMesh: basis steps %d and %d cannot divide a bicubic mesh; request left out\n", uBasisStep, vBasisStep);
        return;
    }
    nu = checkedCount("PatchMesh", "nu", nu);
    nv = checkedCount("PatchMesh", "nv", nv);
    const bool uperiodic = isPeriodic(uwrap), vperiodic = isPeriodic(vwrap);
    const auto patches = [bilinear](long long count, bool periodic, RtInt step) -> long long {
        if (bilinear) return periodic ? count : count - 1;
        return periodic ? count / step : (count - 4) / step + 1;
    };
    const long long upatches = patches(nu, uperiodic, uBasisStep);
    const long long vpatches = patches(nv, vperiodic, vBasisStep);
    // Too few vertices for one patch make a factor negative; it is taken as 0
    // so that two negative factors cannot multiply into a positive count.
    const long long uvarying = clampCount(uperiodic ? upatches : upatches + 1);
    const long long vvarying = clampCount(vperiodic ? vpatches : vpatches + 1);
    print("PatchMesh \"%s\" %d \"%s\" %d \"%s\"", type, nu, uwrap, nv, vwrap);
    const RtInt varying = clampCount(uvarying * vvarying);
    writeCountedParamList(clampCount(1LL * nu * nv), varying, clampCount(1LL * clampCount(upatches) * clampCount(vpatches)), varying, n, tokens, values);
}

RtVoid RibWriter::TrimCurve(RtInt nloops, RtInt ncurves[], RtInt order[], RtFloat knot[], RtFloat min[], RtFloat max[], RtInt n[], RtFloat u[], RtFloat v[], RtFloat w[]) {
    nloops = checkedCount("TrimCurve", "nloops", nloops);
    const RtInt curves = sumOfCounts("TrimCurve", "ncurves", ncurves, nloops);
    const RtInt points = sumOfCounts("TrimCurve", "n", n, curves);
    const RtInt knots = clampCount(1LL * sumOfCounts("TrimCurve", "order", order, curves) + points);
    print("TrimCurve ");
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

RtVoid RibWriter::NuPatchV(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax, RtInt nv, RtInt vorder, RtFloat vknot[], RtFloat vmin, RtFloat vmax, RtInt n, RtToken tokens[], RtPointer values[]) {
    nu = checkedCount("NuPatch", "nu", nu);
    nv = checkedCount("NuPatch", "nv", nv);
    uorder = checkedCount("NuPatch", "uorder", uorder);
    vorder = checkedCount("NuPatch", "vorder", vorder);
    print("NuPatch %d %d ", nu, uorder);
    writeFloatArray(uknot, clampCount(1LL * nu + uorder));
    print(" %f %f %d %d ", umin, umax, nv, vorder);
    writeFloatArray(vknot, clampCount(1LL * nv + vorder));
    print(" %f %f ", vmin, vmax);
    // Fewer control points than the order leave no span; each factor is kept
    // from going negative, so that two cannot multiply into a positive count.
    const long long uspans = 1LL * nu - uorder, vspans = 1LL * nv - vorder;
    const long long uvarying = clampCount(uspans + 2), vvarying = clampCount(vspans + 2);
    const long long uuniform = clampCount(uspans + 1), vuniform = clampCount(vspans + 1);
    const RtInt varying = clampCount(uvarying * vvarying);
    writeCountedParamList(clampCount(1LL * nu * nv), varying, clampCount(uuniform * vuniform), varying, n, tokens, values);
}

}  // namespace quill
