// Texture-making requests.

#include "context/standard_functions.h"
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

}  // namespace quill
