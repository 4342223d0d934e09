// Shader, light and texture-making requests.

#include <cstdint>

#include "rib_writer.h"
#include "standard_functions.h"

namespace quill {

// Shaders: keyword, then the name and its parameters.
RtVoid RibWriter::SurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Surface", name, n, tokens, values); }
RtVoid RibWriter::DisplacementV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Displacement", name, n, tokens, values); }
RtVoid RibWriter::AtmosphereV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Atmosphere", name, n, tokens, values); }
RtVoid RibWriter::InteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Interior", name, n, tokens, values); }
RtVoid RibWriter::ExteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Exterior", name, n, tokens, values); }
RtVoid RibWriter::DeformationV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Deformation", name, n, tokens, values); }
RtVoid RibWriter::ImagerV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Imager", name, n, tokens, values); }

// Lights share one counter; the number written is the handle.
RtLightHandle RibWriter::LightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    const RtInt number = lightNumber++;
    print("LightSource");
    writeNamedParamList(name, number, n, tokens, values);
    return reinterpret_cast<RtLightHandle>(static_cast<std::intptr_t>(number));
}
RtLightHandle RibWriter::AreaLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    const RtInt number = lightNumber++;
    print("AreaLightSource");
    writeNamedParamList(name, number, n, tokens, values);
    return reinterpret_cast<RtLightHandle>(static_cast<std::intptr_t>(number));
}

// Texture making: fixed arguments only; the parameters are not written.
RtVoid RibWriter::MakeTextureV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[]) {
    print("MakeTexture \"%s\" \"%s\" \"%s\" \"%s\" \"%s\" %g %g\n", picturename, texturename, swrap, twrap, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeBumpV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[]) {
    print("MakeBump \"%s\" \"%s\" \"%s\" \"%s\" \"%s\" %g %g\n", picturename, texturename, swrap, twrap, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeLatLongEnvironmentV(RtString picturename, RtString texturename, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[]) {
    print("MakeLatLongEnvironment \"%s\" \"%s\" \"%s\" %g %g\n", picturename, texturename, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeCubeFaceEnvironmentV(RtString px, RtString nx, RtString py, RtString ny, RtString pz, RtString nz, RtString texturename, RtFloat fov, RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt, RtToken[], RtPointer[]) {
    print("MakeCubeFaceEnvironment \"%s\" \"%s\" \"%s\" \"%s\" \"%s\" \"%s\" \"%s\" %g \"%s\" %g %g\n", px, nx, py, ny, pz, nz, texturename, fov, filterName(filterfunc), swidth, twidth);
}
RtVoid RibWriter::MakeShadowV(RtString picturename, RtString texturename, RtInt, RtToken[], RtPointer[]) {
    print("MakeShadow \"%s\" \"%s\"\n", picturename, texturename);
}

}  // namespace quill
