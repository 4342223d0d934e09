// The subdivision-mesh request.

#include "counts.h"
#include "rib_writer.h"

namespace quill {

RtVoid RibWriter::SubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[], RtFloat floatargs[], RtInt n, RtToken tokens[], RtPointer values[]) {
    nfaces = checkedCount("SubdivisionMesh", "nfaces", nfaces);
    print("SubdivisionMesh \"%s\" ", scheme);
    const FaceIndexCounts faces = writeFaceIndices("SubdivisionMesh", nfaces, nvertices, vertices);
    ntags = checkedCount("SubdivisionMesh", "ntags", ntags);
    if (ntags > 0) {
        long long intCount = 0, floatCount = 0;
        for (RtInt i = 0; i < ntags; ++i) {
            intCount += checkedCount("SubdivisionMesh", "nargs", nargs[2LL * i]);
            floatCount += checkedCount("SubdivisionMesh", "nargs", nargs[2LL * i + 1]);
        }
        // All four tag arrays, empty ones included: a reader expects them together.
        writeStringArray(tags, ntags);
        writeIntArray(nargs, clampCount(2LL * ntags));
        writeIntArray(intargs, clampCount(intCount));
        writeFloatArray(floatargs, clampCount(floatCount));
    }
    writeCountedParamList(faces.points, faces.points, nfaces, faces.corners, n, tokens, values);
}

}  // namespace quill
