// Shader and light requests.

#include <cstdint>

#include "ribwriter/rib_writer.h"

namespace quill {

// Shaders: keyword, then the name and its parameters.
RtVoid RibWriter::SurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest(Request::Surface, name, n, tokens, values); }
RtVoid RibWriter::DisplacementV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest(Request::Displacement, name, n, tokens, values); }
RtVoid RibWriter::AtmosphereV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest(Request::Atmosphere, name, n, tokens, values); }
RtVoid RibWriter::InteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest(Request::Interior, name, n, tokens, values); }
RtVoid RibWriter::ExteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest(Request::Exterior, name, n, tokens, values); }
RtVoid RibWriter::DeformationV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest(Request::Deformation, name, n, tokens, values); }
RtVoid RibWriter::ImagerV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest(Request::Imager, name, n, tokens, values); }

// Lights share one counter; the number written is the handle.
RtLightHandle RibWriter::LightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    const RtInt number = lightNumber++;
    beginRequest(Request::LightSource);
    writeNamedParamList(name, number, n, tokens, values);
    return reinterpret_cast<RtLightHandle>(static_cast<std::intptr_t>(number));
}
RtLightHandle RibWriter::AreaLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    const RtInt number = lightNumber++;
    beginRequest(Request::AreaLightSource);
    writeNamedParamList(name, number, n, tokens, values);
    return reinterpret_cast<RtLightHandle>(static_cast<std::intptr_t>(number));
}

}  // namespace quill
