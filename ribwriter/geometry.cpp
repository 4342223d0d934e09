// Quadric, polygon, curve and point requests, and the Geometry request.

#include <cstring>

#include "counts.h"
#include "report.h"
#include "rib_writer.h"

namespace quill {

// Quadrics: the numbers, then the parameters with 4 vertex, 4 varying, 1 uniform
// and 4 face-corner values.
RtVoid RibWriter::SphereV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) {
    print("Sphere %g %g %g %g", radius, zmin, zmax, thetamax);
    writeCountedParamList(4, 4, 1, 4, n, tokens, values);
}
RtVoid RibWriter::ConeV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) {
    print("Cone %g %g %g", height, radius, thetamax);
    writeCountedParamList(4, 4, 1, 4, n, tokens, values);
}
RtVoid RibWriter::CylinderV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) {
    print("Cylinder %g %g %g %g", radius, zmin, zmax, thetamax);
    writeCountedParamList(4, 4, 1, 4, n, tokens, values);
}
RtVoid RibWriter::DiskV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) {
    print("Disk %g %g %g", height, radius, thetamax);
    writeCountedParamList(4, 4, 1, 4, n, tokens, values);
}
RtVoid RibWriter::HyperboloidV(RtPoint point1, RtPoint point2, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) {
    print("Hyperboloid %g %g %g %g %g %g %g", point1[0], point1[1], point1[2], point2[0], point2[1], point2[2], thetamax);
    writeCountedParamList(4, 4, 1, 4, n, tokens, values);
}
RtVoid RibWriter::ParaboloidV(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) {
    print("Paraboloid %g %g %g %g", rmax, zmin, zmax, thetamax);
    writeCountedParamList(4, 4, 1, 4, n, tokens, values);
}
RtVoid RibWriter::TorusV(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax, RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) {
    print("Torus %g %g %g %g %g", majorradius, minorradius, phimin, phimax, thetamax);
    writeCountedParamList(4, 4, 1, 4, n, tokens, values);
}

RtVoid RibWriter::PolygonV(RtInt nvertices, RtInt n, RtToken tokens[], RtPointer values[]) {
    nvertices = checkedCount("Polygon", "nvertices", nvertices);
    print("Polygon");
    writeCountedParamList(nvertices, nvertices, 1, nvertices, n, tokens, values);
}

RtVoid RibWriter::PointsV(RtInt npoints, RtInt n, RtToken tokens[], RtPointer values[]) {
    npoints = checkedCount("Points", "npoints", npoints);
    print("Points ");
    writeCountedParamList(npoints, npoints, 1, npoints, n, tokens, values);
}

RtVoid RibWriter::GeneralPolygonV(RtInt nloops, RtInt nvertices[], RtInt n, RtToken tokens[], RtPointer values[]) {
    nloops = checkedCount("GeneralPolygon", "nloops", nloops);
    print("GeneralPolygon");
    writeIntArray(nvertices, nloops);
    const RtInt total = sumOfCounts("GeneralPolygon", "nvertices", nvertices, nloops);
    print(" ");
    writeCountedParamList(total, total, 1, total, n, tokens, values);
}

RtVoid RibWriter::PointsPolygonsV(RtInt npolys, RtInt nvertices[], RtInt vertices[], RtInt n, RtToken tokens[], RtPointer values[]) {
    npolys = checkedCount("PointsPolygons", "npolys", npolys);
    print("PointsPolygons");
    const FaceIndexCounts faces = writeFaceIndices("PointsPolygons", npolys, nvertices, vertices);
    writeCountedParamList(faces.points, faces.points, npolys, faces.corners, n, tokens, values);
}

RtVoid RibWriter::PointsGeneralPolygonsV(RtInt npolys, RtInt nloops[], RtInt nvertices[], RtInt vertices[], RtInt n, RtToken tokens[], RtPointer values[]) {
    npolys = checkedCount("PointsGeneralPolygons", "npolys", npolys);
    print("PointsGeneralPolygons");
    writeIntArray(nloops, npolys);
    print(" ");
    const RtInt loops = sumOfCounts("PointsGeneralPolygons", "nloops", nloops, npolys);
    const FaceIndexCounts faces = writeFaceIndices("PointsGeneralPolygons", loops, nvertices, vertices);
    writeCountedParamList(faces.points, faces.points, npolys, faces.corners, n, tokens, values);
}

RibWriter::FaceIndexCounts RibWriter::writeFaceIndices(const char *request, RtInt nfaces, const RtInt nvertices[], const RtInt vertices[]) {
    writeIntArray(nvertices, nfaces);
    print(" ");
    const RtInt total = sumOfCounts(request, "nvertices", nvertices, nfaces);
    const RtInt largest = writeIntArray(vertices, total);
    print(" ");
    return {clampCount(1LL + largest), total};
}

RtVoid RibWriter::CurvesV(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, RtInt n, RtToken tokens[], RtPointer values[]) {
    ncurves = checkedCount("Curves", "ncurves", ncurves);
    const bool cubic = type != nullptr && std::strcmp(type, "cubic") == 0;
    const bool periodic = wrap != nullptr && std::strcmp(wrap, "periodic") == 0;
    const RtInt step = vBasisStep;
    if (cubic && step <= 0) {
        reportf("quill: Curves: v basis step %d cannot divide cubic curves; request left out\n", step);
        return;
    }
    // Uniform values are one per curve, as a reader of the stream counts them;
    // one per segment would have it read past what a caller passes.
    long long vertexCount = 0, varyingCount = 0;
    for (RtInt i = 0; i < ncurves; ++i) {
        const long long nv = checkedCount("Curves", "nvertices", nvertices[i]);
        long long varying = nv;  // linear curves: one value per vertex
        if (cubic) {
            const long long segments = periodic ? nv / step : (nv - 4) / step + 1;
            varying = periodic ? segments : segments + 1;
        }
        vertexCount += nv;
        varyingCount += varying < 0 ? 0 : varying;
    }
    print("Curves \"%s\"", type);
    writeIntArray(nvertices, ncurves);
    print(" \"%s\" ", wrap);
    writeCountedParamList(clampCount(vertexCount), clampCount(varyingCount), ncurves, clampCount(varyingCount), n, tokens, values);
}

RtVoid RibWriter::GeometryV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Geometry", type, n, tokens, values); }

}  // namespace quill
