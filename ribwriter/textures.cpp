// Texture-making requests.

#include "context/standard_functions.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

// Texture making: fixed arguments only; the parameters are not written.
RtVoid RibWriter::MakeTextureV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[], const Lengths *lengths) {
    if (onlyChecks(lengths)) return;
    print(Request::MakeTexture, " %s %s %s %s %s %g %g\n", picturename, texturename, swrap, twrap, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeBumpV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[], const Lengths *lengths) {
    if (onlyChecks(lengths)) return;
    print(Request::MakeBump, " %s %s %s %s %s %g %g\n", picturename, texturename, swrap, twrap, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeLatLongEnvironmentV(RtString picturename, RtString texturename, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[], const Lengths *lengths) {
    if (onlyChecks(lengths)) return;
    print(Request::MakeLatLongEnvironment, " %s %s %s %g %g\n", picturename, texturename, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeCubeFaceEnvironmentV(RtString px, RtString nx, RtString py, RtString ny, RtString pz, RtString nz, RtString texturename, RtFloat fov, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[], const Lengths *lengths) {
    if (onlyChecks(lengths)) return;
    print(Request::MakeCubeFaceEnvironment, " %s %s %s %s %s %s %s %g %s %g %g\n", px, nx, py, ny, pz, nz, texturename, fov, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeShadowV(RtString picturename, RtString texturename, RtInt, RtToken[], RtPointer[], const Lengths *lengths) {
    if (onlyChecks(lengths)) return;
    print(Request::MakeShadow, " %s %s\n", picturename, texturename);
}

// Maps made from several files: the names in brackets, the map, its parameters.
RtVoid RibWriter::MakeOcclusionV(RtInt npics, RtString picfiles[], RtString shadowfile, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    filesRequest(Request::MakeOcclusion, "npics", npics, "picfiles", picfiles, shadowfile, n, tokens, values, lengths);
}
RtVoid RibWriter::MakeBrickMapV(RtInt nptc, RtString ptcnames[], RtString bkmname, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    filesRequest(Request::MakeBrickMap, "nptc", nptc, "ptcnames", ptcnames, bkmname, n, tokens, values, lengths);
}
void RibWriter::filesRequest(Request request, const char *countName, RtInt nfiles, const char *filesName, const RtString files[], RtString result, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    ArrayRules rules(requestInfo(request).keyword, lengths);
    // The files are the second argument of both requests.
    static_assert(argument::MakeOcclusion::picfiles == 1 && argument::MakeBrickMap::ptcnames == 1, "the files' place");
    if (!rules.countFrom(nfiles, 1, filesName)) return;
    nfiles = rules.count(countName, nfiles);
    if (!rules.present(filesName, files, nfiles)) return;
    if (!rules.write()) {
        if (rules.passed()) checkPairs(requestInfo(request).keyword, nullptr, n, tokens, values, lengths);
        return;
    }
    beginRequest(request);
    printText(" ");
    writeStrings(files, nfiles);
    print(" %s", result);
    writeNamedParamList(nullptr, 0, n, tokens, values, lengths);
}

}  // namespace quill
