// The subdivision-mesh requests.

#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

namespace {

// The lengths of a mesh's arrays, from its counts.
struct MeshLengths {
    RtInt total = 0;  // vertex indices
    RtInt nargs = 0, ints = 0, floats = 0, strings = 0;
};

// Both meshes hold their arrays at the same places; the hierarchical one
// has its strings last.
namespace a = argument::HierarchicalSubdivisionMesh;
namespace s = argument::SubdivisionMesh;
static_assert(+a::nvertices == +s::nvertices && +a::vertices == +s::vertices && +a::tags == +s::tags && +a::nargs == +s::nargs &&
                  +a::intargs == +s::intargs && +a::floatargs == +s::floatargs,
              "the meshes' arrays stand at the same places");

// The lengths of the arrays of a mesh whose tags have `countsPerTag`
// argument counts each (integers, floats and, for three, strings), checked as
// far as they may be read; false, after a report, when the request is left
// out (or the caller only checks).
bool meshLengths(ArrayRules &rules, int countsPerTag, RtInt &nfaces, const RtInt nvertices[], const RtInt vertices[], RtInt &ntags,
                 const RtToken tags[], const RtInt nargs[], const RtInt intargs[], const RtFloat floatargs[], const RtToken stringargs[],
                 MeshLengths &out) {
    if (!rules.countFrom(nfaces, a::nvertices, "nvertices") || !rules.countFrom(ntags, a::tags, "tags")) return false;
    nfaces = rules.count("nfaces", nfaces);
    if (!rules.present("nvertices", nvertices, nfaces)) return false;
    out.total = rules.counted("nvertices", nvertices, nfaces, a::vertices, "vertices", vertices);
    if (out.total < 0) return false;
    ntags = rules.count("ntags", ntags);
    out.nargs = rules.arrayCount("nargs", 1LL * countsPerTag * ntags);
    if (out.nargs < 0 ||
        !rules.agree(rules.length(a::nargs) == out.nargs, countsPerTag == 2 ? "nargs takes two counts for each tag" : "nargs takes three counts for each tag") ||
        !rules.present({{"tags", tags, ntags}, {"nargs", nargs, out.nargs}}))
        return false;
    long long counts[3] = {};
    for (RtInt i = 0; i < ntags; ++i)
        for (int k = 0; k < countsPerTag; ++k) counts[k] += rules.count("nargs", nargs[1LL * countsPerTag * i + k]);
    out.ints = rules.arrayCount("intargs", counts[0]);
    out.floats = rules.arrayCount("floatargs", counts[1]);
    out.strings = rules.arrayCount("stringargs", counts[2]);
    const bool stringsAgree = countsPerTag == 2 || rules.length(a::stringargs) == out.strings;
    return out.ints >= 0 && out.floats >= 0 && out.strings >= 0 &&
           rules.agree(rules.length(a::intargs) == out.ints && rules.length(a::floatargs) == out.floats && stringsAgree,
                       countsPerTag == 2 ? "nargs does not count the integer and float arguments given"
                                         : "nargs does not count the integer, float and string arguments given") &&
           rules.present({{"intargs", intargs, out.ints}, {"floatargs", floatargs, out.floats}, {"stringargs", stringargs, out.strings}});
}

}  // namespace

RtVoid RibWriter::SubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[], RtFloat floatargs[], RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules("SubdivisionMesh", lengths);
    MeshLengths counts;
    if (!meshLengths(rules, 2, nfaces, nvertices, vertices, ntags, tags, nargs, intargs, floatargs, nullptr, counts) ||
        !meshWrites(rules, vertices, counts.total, nfaces, n, tokens, values, lengths))
        return;
    print(Request::SubdivisionMesh, " %s ", scheme);
    const long long points = writeFaceIndices(nfaces, nvertices, vertices, counts.total);
    if (ntags > 0) {
        // All four tag arrays, empty ones included: a reader expects them together.
        writeStringArray(tags, ntags);
        writeIntArray(nargs, counts.nargs);
        writeIntArray(intargs, counts.ints);
        writeFloatArray(floatargs, counts.floats);
    }
    writeCountedParamList(meshCounts(points, nfaces, counts.total), n, tokens, values, lengths);
}

// The five tag arrays are written even when there are no tags: the request
// is read with all of them.
RtVoid RibWriter::HierarchicalSubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[], RtFloat floatargs[], RtToken stringargs[], RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules("HierarchicalSubdivisionMesh", lengths);
    MeshLengths counts;
    if (!meshLengths(rules, 3, nfaces, nvertices, vertices, ntags, tags, nargs, intargs, floatargs, stringargs, counts) ||
        !meshWrites(rules, vertices, counts.total, nfaces, n, tokens, values, lengths))
        return;
    print(Request::HierarchicalSubdivisionMesh, " %s ", scheme);
    const long long points = writeFaceIndices(nfaces, nvertices, vertices, counts.total);
    writeStringArray(tags, ntags);
    writeIntArray(nargs, counts.nargs);
    writeIntArray(intargs, counts.ints);
    writeFloatArray(floatargs, counts.floats);
    writeStringArray(stringargs, counts.strings);
    writeCountedParamList(meshCounts(points, nfaces, counts.total), n, tokens, values, lengths);
}

}  // namespace quill
