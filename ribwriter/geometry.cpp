// Quadric, polygon, curve and point requests, and the Geometry request.

#include <climits>
#include <cstring>

#include "declarations/declaration.h"
#include "diagnostics/report.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

// Quadrics: the numbers, then the parameters.
RtVoid RibWriter::SphereV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    quadricRequest(Request::Sphere, {radius, zmin, zmax, thetamax}, n, tokens, values, lengths);
}
RtVoid RibWriter::ConeV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    quadricRequest(Request::Cone, {height, radius, thetamax}, n, tokens, values, lengths);
}
RtVoid RibWriter::CylinderV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    quadricRequest(Request::Cylinder, {radius, zmin, zmax, thetamax}, n, tokens, values, lengths);
}
RtVoid RibWriter::DiskV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    quadricRequest(Request::Disk, {height, radius, thetamax}, n, tokens, values, lengths);
}
RtVoid RibWriter::HyperboloidV(RtPoint point1, RtPoint point2, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    if (!arrayPresent("Hyperboloid", "point1", point1, 3) || !arrayPresent("Hyperboloid", "point2", point2, 3)) return;
    quadricRequest(Request::Hyperboloid, {point1[0], point1[1], point1[2], point2[0], point2[1], point2[2], thetamax}, n, tokens, values, lengths);
}
RtVoid RibWriter::ParaboloidV(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    quadricRequest(Request::Paraboloid, {rmax, zmin, zmax, thetamax}, n, tokens, values, lengths);
}
RtVoid RibWriter::TorusV(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    quadricRequest(Request::Torus, {majorradius, minorradius, phimin, phimax, thetamax}, n, tokens, values, lengths);
}

long long RibWriter::verticesGiven(RtInt n, const RtToken tokens[], const Lengths *lengths) {
    if (lengths == nullptr || lengths->pairs == nullptr || tokens == nullptr) return -1;
    // "P", else "Pw", else the first pair of a per-vertex class, as the stream declares it.
    for (const char *preferred : {"P", "Pw", ""})
        for (RtInt k = 0; k < n; ++k) {
            if (tokens[k] == nullptr || (*preferred != '\0' && std::strcmp(tokens[k], preferred) != 0)) continue;
            const TokenDeclaration *d = declarations_.lookup(tokens[k]);
            if (d == nullptr || (d->storageClass != StorageVertex && d->storageClass != StorageVarying)) continue;
            const int perElement = d->valueType == TypeString || d->valueType == TypeInteger ? 1 : floatsPerElement(d->valueType);
            if (perElement > 0 && d->arrayLength > 0) return lengths->pairs[k].length / (1LL * perElement * d->arrayLength);
        }
    return -1;
}

bool RibWriter::vertexCountFromPairs(ArrayRules &rules, const char *what, RtInt &count, RtInt n, const RtToken tokens[], const Lengths *lengths) {
    if (lengths == nullptr || lengths->pairs == nullptr) return true;
    const long long given = verticesGiven(n, tokens, lengths);
    // A count of the caller's own (its entry 0 or more) stays, and the
    // parameters must give that many vertices.
    if (rules.length(0) >= 0) {
        count = rules.count(what, count);
        return given < 0 || given == count ||
               rules.leftOut(RIE_CONSISTENCY, "%s is %d, but the parameters give %lld", what, count, given);
    }
    if (given > INT_MAX) return rules.leftOut(RIE_LIMIT, "the parameters give %lld vertices, more than an RtInt counts", given);
    count = given < 0 ? 0 : static_cast<RtInt>(given);
    return true;
}

bool RibWriter::indicesWithin(ArrayRules &rules, const RtInt vertices[], RtInt total, RtInt n, const RtToken tokens[], const Lengths *lengths) {
    const long long points = verticesGiven(n, tokens, lengths);
    if (points <= 0) return true;
    const RtInt largest = largestIndex(vertices, total);
    return largest < points || rules.leftOut(RIE_CONSISTENCY, "index %d is past the %lld points given", largest, points);
}

RtInt RibWriter::largestIndex(const RtInt vertices[], RtInt total) {
    // Four running maxima, so that a large mesh's indices pass at a few
    // instructions apiece.
    RtInt lane[4] = {-1, -1, -1, -1};
    RtInt k = 0;
    for (; k + 4 <= total; k += 4)
        for (int l = 0; l < 4; ++l) lane[l] = vertices[k + l] > lane[l] ? vertices[k + l] : lane[l];
    for (; k < total; ++k) lane[0] = vertices[k] > lane[0] ? vertices[k] : lane[0];
    RtInt largest = lane[0];
    for (int l = 1; l < 4; ++l) largest = lane[l] > largest ? lane[l] : largest;
    return largest;
}

RtVoid RibWriter::PolygonV(RtInt nvertices, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules("Polygon", lengths);
    if (!vertexCountFromPairs(rules, "nvertices", nvertices, n, tokens, lengths)) return;
    nvertices = rules.count("nvertices", nvertices);
    const ClassCounts counts = meshCounts(nvertices, 1, nvertices);
    if (!writes(rules, counts, n, tokens, values, lengths)) return;
    beginRequest(Request::Polygon);
    writeCountedParamList(counts, n, tokens, values, lengths);
}

RtVoid RibWriter::PointsV(RtInt npoints, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules("Points", lengths);
    if (!vertexCountFromPairs(rules, "npoints", npoints, n, tokens, lengths)) return;
    npoints = rules.count("npoints", npoints);
    const ClassCounts counts = meshCounts(npoints, 1, npoints);
    if (!writes(rules, counts, n, tokens, values, lengths)) return;
    print(Request::Points, " ");
    writeCountedParamList(counts, n, tokens, values, lengths);
}

RtVoid RibWriter::GeneralPolygonV(RtInt nloops, RtInt nvertices[], RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules("GeneralPolygon", lengths);
    if (!rules.countFrom(nloops, argument::GeneralPolygon::nvertices, "nvertices")) return;
    nloops = rules.count("nloops", nloops);
    if (!rules.present("nvertices", nvertices, nloops)) return;
    const long long total = rules.sum("nvertices", nvertices, nloops);
    const ClassCounts counts{VertexCount{total}, VaryingCount{total}, UniformCount{1}, FaceCornerCount{total}};
    if (!writes(rules, counts, n, tokens, values, lengths)) return;
    beginRequest(Request::GeneralPolygon);
    writeIntArray(nvertices, nloops);
    print(" ");
    writeCountedParamList(counts, n, tokens, values, lengths);
}

RtVoid RibWriter::PointsPolygonsV(RtInt npolys, RtInt nvertices[], RtInt vertices[], RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    namespace a = argument::PointsPolygons;
    ArrayRules rules("PointsPolygons", lengths);
    if (!rules.countFrom(npolys, a::nvertices, "nvertices")) return;
    npolys = rules.count("npolys", npolys);
    if (!rules.present("nvertices", nvertices, npolys)) return;
    const RtInt total = rules.counted("nvertices", nvertices, npolys, a::vertices, "vertices", vertices);
    if (total < 0 || !meshWrites(rules, vertices, total, npolys, n, tokens, values, lengths)) return;
    beginRequest(Request::PointsPolygons);
    const long long points = writeFaceIndices(npolys, nvertices, vertices, total);
    writeCountedParamList(meshCounts(points, npolys, total), n, tokens, values, lengths);
}

RtVoid RibWriter::PointsGeneralPolygonsV(RtInt npolys, RtInt nloops[], RtInt nvertices[], RtInt vertices[], RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    namespace a = argument::PointsGeneralPolygons;
    ArrayRules rules("PointsGeneralPolygons", lengths);
    if (!rules.countFrom(npolys, a::nloops, "nloops")) return;
    npolys = rules.count("npolys", npolys);
    if (!rules.present("nloops", nloops, npolys)) return;
    const RtInt loops = rules.counted("nloops", nloops, npolys, a::nvertices, "nvertices", nvertices);
    if (loops < 0) return;
    const RtInt total = rules.counted("nvertices", nvertices, loops, a::vertices, "vertices", vertices);
    if (total < 0 || !meshWrites(rules, vertices, total, npolys, n, tokens, values, lengths)) return;
    beginRequest(Request::PointsGeneralPolygons);
    writeIntArray(nloops, npolys);
    print(" ");
    const long long points = writeFaceIndices(loops, nvertices, vertices, total);
    writeCountedParamList(meshCounts(points, npolys, total), n, tokens, values, lengths);
}

long long RibWriter::writeFaceIndices(RtInt nfaces, const RtInt nvertices[], const RtInt vertices[], RtInt total) {
    writeIntArray(nvertices, nfaces);
    print(" ");
    const RtInt largest = writeIntArray(vertices, total);
    print(" ");
    return 1LL + largest;
}

RtVoid RibWriter::CurvesV(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules("Curves", lengths);
    if (!rules.countFrom(ncurves, argument::Curves::nvertices, "nvertices")) return;
    ncurves = rules.count("ncurves", ncurves);
    if (!rules.present("nvertices", nvertices, ncurves)) return;
    const bool cubic = type != nullptr && std::strcmp(type, "cubic") == 0;
    const bool periodic = isPeriodic(wrap);
    if (cubic && vBasisStep <= 0) {
        rules.leftOut(RIE_RANGE, "v basis step %d cannot divide cubic curves", vBasisStep);
        return;
    }
    const int order = cubic ? 4 : 2;
    const RtInt step = cubic ? vBasisStep : 1;
    // Uniform values are one per curve, as a reader of the stream counts them;
    // one per segment would have it read past what a caller passes.
    long long vertexCount = 0, varyingCount = 0;
    for (RtInt i = 0; i < ncurves; ++i) {
        const long long nv = rules.count("nvertices", nvertices[i]);
        const long long varying = segmentEnds(segmentCount(nv, order, step, periodic), periodic);
        vertexCount += nv;
        varyingCount += varying < 0 ? 0 : varying;
    }
    const ClassCounts counts{VertexCount{vertexCount}, VaryingCount{varyingCount}, UniformCount{ncurves}, FaceCornerCount{varyingCount}};
    if (!writes(rules, counts, n, tokens, values, lengths)) return;
    print(Request::Curves, " %s", type);
    writeIntArray(nvertices, ncurves);
    print(" %s ", wrap);
    writeCountedParamList(counts, n, tokens, values, lengths);
}

// Volume "type" [bound] [nx ny nz]: the product of the dimensions is the
// number of vertex and varying values.
RtVoid RibWriter::VolumeV(RtToken type, RtBound bound, RtInt *dimensions, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules("Volume", lengths);
    if (!rules.agree(rules.length(argument::Volume::dimensions) == 3, "dimensions takes three values, nx ny nz") ||
        !rules.present({{"bound", bound, 6}, {"dimensions", dimensions, 3}}))
        return;
    long long points = 1;
    for (int k = 0; k < 3; ++k) {
        points *= rules.count("dimension", dimensions[k]);
        if (points > INT_MAX) {
            rules.leftOut(RIE_LIMIT, "dimensions %d by %d by %d make more values than an RtInt counts", dimensions[0], dimensions[1], dimensions[2]);
            return;
        }
    }
    const ClassCounts counts{VertexCount{points}, VaryingCount{points}, UniformCount{1}, FaceCornerCount{points}};
    if (!writes(rules, counts, n, tokens, values, lengths)) return;
    print(Request::Volume, " %s ", type);
    writeFloatArray(bound, 6);
    print(" ");
    writeIntArray(dimensions, 3);
    print(" ");
    writeCountedParamList(counts, n, tokens, values, lengths);
}

RtVoid RibWriter::GeometryV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::Geometry, type, n, tokens, values, lengths); }

}  // namespace quill
