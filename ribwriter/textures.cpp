// Texture-making requests.

#include "context/standard_functions.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

// Texture making: fixed arguments only; the parameters are not written.
RtVoid RibWriter::MakeTextureV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[]) {
    print(Request::MakeTexture, " %s %s %s %s %s %g %g\n", picturename, texturename, swrap, twrap, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeBumpV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[]) {
    print(Request::MakeBump, " %s %s %s %s %s %g %g\n", picturename, texturename, swrap, twrap, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeLatLongEnvironmentV(RtString picturename, RtString texturename, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[]) {
    print(Request::MakeLatLongEnvironment, " %s %s %s %g %g\n", picturename, texturename, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeCubeFaceEnvironmentV(RtString px, RtString nx, RtString py, RtString ny, RtString pz, RtString nz, RtString texturename, RtFloat fov, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[]) {
    print(Request::MakeCubeFaceEnvironment, " %s %s %s %s %s %s %s %g %s %g %g\n", px, nx, py, ny, pz, nz, texturename, fov, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeShadowV(RtString picturename, RtString texturename, RtInt, RtToken[], RtPointer[]) {
    print(Request::MakeShadow, " %s %s\n", picturename, texturename);
}

// Maps made from several files: the names in brackets, the map, its parameters.
RtVoid RibWriter::MakeOcclusionV(RtInt npics, RtString picfiles[], RtString shadowfile, RtInt n, RtToken tokens[], RtPointer values[]) {
    filesRequest(Request::MakeOcclusion, "npics", npics, "picfiles", picfiles, shadowfile, n, tokens, values);
}
RtVoid RibWriter::MakeBrickMapV(RtInt nptc, RtString ptcnames[], RtString bkmname, RtInt n, RtToken tokens[], RtPointer values[]) {
    filesRequest(Request::MakeBrickMap, "nptc", nptc, "ptcnames", ptcnames, bkmname, n, tokens, values);
}
void RibWriter::filesRequest(Request request, const char *countName, RtInt nfiles, const char *filesName, const RtString files[], RtString result, RtInt n, RtToken tokens[], RtPointer values[]) {
    const char *keyword = requestInfo(request).keyword;
    nfiles = checkedCount(keyword, countName, nfiles);
    if (!arrayPresent(keyword, filesName, files, nfiles)) return;
    beginRequest(request);
    printText(" ");
    writeStrings(files, nfiles);
    print(" %s", result);
    writeNamedParamList(nullptr, 0, n, tokens, values);
}

}  // namespace quill
