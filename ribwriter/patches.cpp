// Basis, patch, trim-curve, NURBS, subdivision, blobby, procedural, geometry,
// solid and retained-object requests.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "counts.h"
#include "rib_writer.h"
#include "standard_functions.h"

namespace quill {

namespace {

bool isPeriodic(RtToken wrap) { return wrap != nullptr && std::strcmp(wrap, "periodic") == 0; }

}  // namespace

RtVoid RibWriter::Basis(RtBasis ubasis, RtInt ustep, RtBasis vbasis, RtInt vstep) {
    if (!arraysPresent("Basis", {{"ubasis", ubasis, 16}, {"vbasis", vbasis, 16}})) return;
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
    writeCountedParamList(bilinear ? 4 : 16, 4, 1, n, tokens, values);
}

RtVoid RibWriter::PatchMeshV(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, RtInt n, RtToken tokens[], RtPointer values[]) {
    const bool bilinear = type != nullptr && std::strcmp(type, "bilinear") == 0;
    const bool bicubic = type != nullptr && std::strcmp(type, "bicubic") == 0;
    // Checked before anything is written, so that a request that cannot be
    // counted leaves no half line behind.
    if (!bilinear && !bicubic) {
        std::fprintf(stderr, "quill: unknown patch type %s\n", type != nullptr ? type : "");
        return;
    }
    if (bicubic && (uBasisStep <= 0 || vBasisStep <= 0)) {
        std::fprintf(stderr, "quill: PatchMesh: basis steps %d and %d cannot divide a bicubic mesh; request left out\n", uBasisStep, vBasisStep);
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
    const long long uvarying = atLeastZero(uperiodic ? upatches : upatches + 1);
    const long long vvarying = atLeastZero(vperiodic ? vpatches : vpatches + 1);
    print("PatchMesh \"%s\" %d \"%s\" %d \"%s\"", type, nu, uwrap, nv, vwrap);
    writeCountedParamList(1LL * nu * nv, uvarying * vvarying, atLeastZero(upatches) * atLeastZero(vpatches), n, tokens, values);
}

RtVoid RibWriter::TrimCurve(RtInt nloops, RtInt ncurves[], RtInt order[], RtFloat knot[], RtFloat min[], RtFloat max[], RtInt n[], RtFloat u[], RtFloat v[], RtFloat w[]) {
    nloops = checkedCount("TrimCurve", "nloops", nloops);
    if (!arrayPresent("TrimCurve", "ncurves", ncurves, nloops)) return;
    const RtInt curves = arrayCount("TrimCurve", "order", sumOfCounts("TrimCurve", "ncurves", ncurves, nloops));
    if (curves < 0 || !arraysPresent("TrimCurve", {{"n", n, curves}, {"order", order, curves}})) return;
    const long long pointSum = sumOfCounts("TrimCurve", "n", n, curves);
    const long long knotSum = sumOfCounts("TrimCurve", "order", order, curves) + pointSum;
    const RtInt points = arrayCount("TrimCurve", "u", pointSum);
    const RtInt knots = arrayCount("TrimCurve", "knot", knotSum);
    if (points < 0 || knots < 0) return;
    if (!arraysPresent("TrimCurve", {{"knot", knot, knots}, {"min", min, curves}, {"max", max, curves}, {"u", u, points}, {"v", v, points}, {"w", w, points}})) return;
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
    const RtInt uknots = arrayCount("NuPatch", "uknot", 1LL * nu + uorder);
    const RtInt vknots = arrayCount("NuPatch", "vknot", 1LL * nv + vorder);
    if (uknots < 0 || vknots < 0 || !arraysPresent("NuPatch", {{"uknot", uknot, uknots}, {"vknot", vknot, vknots}})) return;
    print("NuPatch %d %d ", nu, uorder);
    writeFloatArray(uknot, uknots);
    print(" %f %f %d %d ", umin, umax, nv, vorder);
    writeFloatArray(vknot, vknots);
    print(" %f %f ", vmin, vmax);
    // Fewer control points than the order leave no span; each factor is kept
    // from going negative, so that two cannot multiply into a positive count.
    const long long uspans = 1LL * nu - uorder, vspans = 1LL * nv - vorder;
    const long long uvarying = atLeastZero(uspans + 2), vvarying = atLeastZero(vspans + 2);
    const long long uuniform = atLeastZero(uspans + 1), vuniform = atLeastZero(vspans + 1);
    writeCountedParamList(1LL * nu * nv, uvarying * vvarying, uuniform * vuniform, n, tokens, values);
}

RtVoid RibWriter::SubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[], RtFloat floatargs[], RtInt n, RtToken tokens[], RtPointer values[]) {
    nfaces = checkedCount("SubdivisionMesh", "nfaces", nfaces);
    if (!arrayPresent("SubdivisionMesh", "nvertices", nvertices, nfaces)) return;
    const RtInt total = arrayCount("SubdivisionMesh", "vertices", sumOfCounts("SubdivisionMesh", "nvertices", nvertices, nfaces));
    ntags = checkedCount("SubdivisionMesh", "ntags", ntags);
    const RtInt nargCount = arrayCount("SubdivisionMesh", "nargs", 2LL * ntags);
    if (total < 0 || nargCount < 0 || !arraysPresent("SubdivisionMesh", {{"vertices", vertices, total}, {"tags", tags, ntags}, {"nargs", nargs, nargCount}})) return;
    long long intCount = 0, floatCount = 0;
    for (RtInt i = 0; i < ntags; ++i) {
        intCount += checkedCount("SubdivisionMesh", "nargs", nargs[2LL * i]);
        floatCount += checkedCount("SubdivisionMesh", "nargs", nargs[2LL * i + 1]);
    }
    const RtInt ints = arrayCount("SubdivisionMesh", "intargs", intCount);
    const RtInt floats = arrayCount("SubdivisionMesh", "floatargs", floatCount);
    if (ints < 0 || floats < 0 || !arraysPresent("SubdivisionMesh", {{"intargs", intargs, ints}, {"floatargs", floatargs, floats}})) return;
    print("SubdivisionMesh \"%s\" ", scheme);
    const long long points = writeFaceIndices(nfaces, nvertices, vertices, total);
    if (ntags > 0) {
        // All four tag arrays, empty ones included: a reader expects them together.
        writeStringArray(tags, ntags);
        writeIntArray(nargs, nargCount);
        writeIntArray(intargs, ints);
        writeFloatArray(floatargs, floats);
    }
    writeCountedParamList(points, points, nfaces, n, tokens, values);
}

RtVoid RibWriter::BlobbyV(RtInt nleaf, RtInt ncode, RtInt code[], RtInt nflt, RtFloat flt[], RtInt nstr, RtToken str[], RtInt n, RtToken tokens[], RtPointer values[]) {
    ncode = checkedCount("Blobby", "ncode", ncode);
    nflt = checkedCount("Blobby", "nflt", nflt);
    nstr = checkedCount("Blobby", "nstr", nstr);
    if (!arraysPresent("Blobby", {{"code", code, ncode}, {"flt", flt, nflt}, {"str", str, nstr}})) return;
    // Count what the leaves of the code need. The walk never reads past ncode:
    // an operation whose operands do not fit into the code array ends it.
    long long leaves = 0, floats = 0, strings = 0;
    for (RtInt i = 0; i < ncode;) {
        const RtInt opcode = code[i];
        long long next = i + 1LL;
        if (opcode >= 0 && opcode <= 3) {
            if (i + 1 >= ncode) {
                std::fprintf(stderr, "quill: Blobby: operation %d at code[%d] has no operand count within ncode %d; walk stopped\n", opcode, i, ncode);
                break;
            }
            if (code[i + 1] < 0) {
                std::fprintf(stderr, "quill: Blobby: operation %d at code[%d] has a negative operand count %d; walk stopped\n", opcode, i, code[i + 1]);
                break;
            }
            next = i + 2LL + code[i + 1];
        } else if (opcode == 4 || opcode == 5) {
            next = i + 3LL;
        } else if (opcode == 6 || opcode == 7) {
            next = i + 2LL;
        } else if (opcode == 1000) {
            leaves += 1, floats += 1, next = i + 2LL;
        } else if (opcode == 1001) {
            leaves += 1, floats += 16, next = i + 2LL;
        } else if (opcode == 1002) {
            leaves += 1, floats += 23, next = i + 2LL;
        } else if (opcode == 1003) {
            leaves += 1, floats += 4, strings += 1, next = i + 3LL;
        }
        if (next > ncode) {
            std::fprintf(stderr, "quill: Blobby: operands of operation %d at code[%d] run past ncode %d; walk stopped\n", opcode, i, ncode);
            break;
        }
        i = static_cast<RtInt>(next);
    }
    if (nleaf != leaves) std::fprintf(stderr, "\nquillcore error: RiBlobby nleaf [%d] !=  leaf count [%lld]", nleaf, leaves);
    if (nflt != floats) std::fprintf(stderr, "\nquillcore error: RiBlobby nflt [%d] != float count [%lld]", nflt, floats);
    if (nstr != strings) std::fprintf(stderr, "\nquillcore error: RiBlobby nstr [%d] != string count [%lld]", nstr, strings);

    print("Blobby %d ", nleaf);
    writeIntArray(code, ncode);
    print(" ");
    writeFloatArray(flt, nflt);
    print(" ");
    writeStringArray(str, nstr);
    if (n != 0) {
        newline();
        // One uniform value for the whole Blobby, which is one surface, as a
        // reader of the stream counts them; one per leaf would have it read
        // past what a caller passes.
        const RtInt count = checkedCount("Blobby", "nleaf", nleaf);
        writeCountedParamList(count, count, 1, n, tokens, values);
    }
    newline();
}

RtVoid RibWriter::Procedural(RtPointer data, RtBound bound, RtProcSubdivFunc subdivfunc, RtProcFreeFunc) {
    if (!arrayPresent("Procedural", "bound", bound, 6)) return;
    const RtString *strings = static_cast<const RtString *>(data);
    const auto string = [strings](int i) -> const char * { return strings != nullptr ? strings[i] : nullptr; };
    switch (proceduralType(subdivfunc)) {
        case ProceduralType::DelayedReadArchive:
            print("Procedural \"DelayedReadArchive\" [\"%s\"] ", string(0));
            break;
        case ProceduralType::RunProgram:
            print("Procedural \"RunProgram\" [\"%s\" \"%s\"] ", string(0), string(1));
            break;
        case ProceduralType::DynamicLoad:
            print("Procedural \"DynamicLoad\" [\"%s\" \"%s\"] ", string(0), string(1));
            break;
        default:
            std::fprintf(stderr, "quillcore error: procedural type\n");
            return;
    }
    writeFloatArray(bound, 6);
    newline();
}

RtVoid RibWriter::GeometryV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Geometry", type, n, tokens, values); }

RtVoid RibWriter::SolidBegin(RtToken operation) { print("SolidBegin \"%s\"\n", operation); }
RtVoid RibWriter::SolidEnd() { print("SolidEnd\n"); }

RtObjectHandle RibWriter::ObjectBegin() {
    const RtInt number = objectNumber++;
    print("ObjectBegin %d\n", number);
    return reinterpret_cast<RtObjectHandle>(static_cast<std::intptr_t>(number));
}
RtVoid RibWriter::ObjectEnd() { print("ObjectEnd\n"); }
RtVoid RibWriter::ObjectInstance(RtObjectHandle handle) { print("ObjectInstance %ld\n", reinterpret_cast<long>(handle)); }

}  // namespace quill
