// The subdivision-mesh request.

#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

RtVoid RibWriter::SubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[], RtFloat floatargs[], RtInt n, RtToken tokens[], RtPointer values[]) {
    nfaces = checkedCount("SubdivisionMesh", "nfaces", nfaces);
    // sumOfCounts is handed nvertices next, so a missing array has to end the request before that.
    if (!arrayPresent("SubdivisionMesh", "nvertices", nvertices, nfaces)) return;
    const RtInt total = arrayCount("SubdivisionMesh", "vertices", sumOfCounts("SubdivisionMesh", "nvertices", nvertices, nfaces));
    ntags = checkedCount("SubdivisionMesh", "ntags", ntags);
    // Each tag has two counts, integers then floats. The product is formed as a long long so that
    // doubling a large ntags cannot overflow before arrayCount sees it.
    const RtInt nargCount = arrayCount("SubdivisionMesh", "nargs", 2LL * ntags);
    if (total < 0 || nargCount < 0 || !arraysPresent("SubdivisionMesh", {{"vertices", vertices, total}, {"tags", tags, ntags}, {"nargs", nargs, nargCount}})) return;
    long long intCount = 0, floatCount = 0;
    // For two tags with nargs {1, 0, 2, 3} this gives intCount 3 and floatCount 3.
    for (RtInt i = 0; i < ntags; ++i) {
        intCount += checkedCount("SubdivisionMesh", "nargs", nargs[2LL * i]);
        floatCount += checkedCount("SubdivisionMesh", "nargs", nargs[2LL * i + 1]);
    }
    const RtInt ints = arrayCount("SubdivisionMesh", "intargs", intCount);
    const RtInt floats = arrayCount("SubdivisionMesh", "floatargs", floatCount);
    if (ints < 0 || floats < 0 || !arraysPresent("SubdivisionMesh", {{"intargs", intargs, ints}, {"floatargs", floatargs, floats}})) return;
    // Output starts only after the last check, so a rejected request leaves no partial line in the
    // stream.
    print(Request::SubdivisionMesh, " %s ", scheme);
    const long long points = writeFaceIndices(nfaces, nvertices, vertices, total);
    if (ntags > 0) {
        // All four tag arrays, empty ones included: a reader expects them together.
        writeStringArray(tags, ntags);
        writeIntArray(nargs, nargCount);
        writeIntArray(intargs, ints);
        writeFloatArray(floatargs, floats);
    }
    // Two quads give 2 values per uniform element and 8 per face corner. The list ends the line
    // itself, even with no pairs.
    writeCountedParamList({VertexCount{points}, VaryingCount{points}, UniformCount{nfaces}, FaceCornerCount{total}}, n, tokens, values);
}

}  // namespace quill
