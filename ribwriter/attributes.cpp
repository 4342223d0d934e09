// Attribute requests.

#include "ribwriter/rib_writer.h"

namespace quill {

RtVoid RibWriter::AttributeBegin() { print("AttributeBegin\n"); }
RtVoid RibWriter::AttributeEnd() { print("AttributeEnd\n"); }
RtVoid RibWriter::TextureCoordinates(RtFloat s1, RtFloat t1, RtFloat s2, RtFloat t2, RtFloat s3, RtFloat t3, RtFloat s4, RtFloat t4) { print("TextureCoordinates [ %g %g %g %g %g %g %g %g ]\n", s1, t1, s2, t2, s3, t3, s4, t4); }
RtVoid RibWriter::ShadingRate(RtFloat size) { print("ShadingRate %g\n", size); }
RtVoid RibWriter::ShadingInterpolation(RtToken type) { print("ShadingInterpolation \"%s\"\n", type); }
RtVoid RibWriter::Matte(RtBoolean onoff) { print("Matte %d\n", RtInt{onoff}); }
RtVoid RibWriter::DetailRange(RtFloat minvisible, RtFloat lowertransition, RtFloat uppertransition, RtFloat maxvisible) { print("DetailRange %g %g %g %g\n", minvisible, lowertransition, uppertransition, maxvisible); }
RtVoid RibWriter::GeometricApproximation(RtToken type, RtFloat value) { print("GeometricApproximation \"%s\" %g\n", type, value); }
RtVoid RibWriter::GeometricRepresentation(RtToken type) { print("GeometricRepresentation \"%s\"\n", type); }
RtVoid RibWriter::Sides(RtInt sides) { print("Sides %d\n", sides); }
RtVoid RibWriter::Orientation(RtToken orientation) { print("Orientation \"%s\"\n", orientation); }
RtVoid RibWriter::ReverseOrientation() { print("ReverseOrientation\n"); }
RtVoid RibWriter::Illuminate(RtLightHandle light, RtBoolean onoff) { print("Illuminate %ld %d\n", reinterpret_cast<long>(light), RtInt{onoff}); }

// Keyword and a float array.
RtVoid RibWriter::Color(RtColor color) { floatArrayRequest("Color ", "color", color, 3); }
RtVoid RibWriter::Opacity(RtColor color) { floatArrayRequest("Opacity ", "color", color, 3); }
RtVoid RibWriter::Bound(RtBound bound) { floatArrayRequest("Bound ", "bound", bound, 6); }
RtVoid RibWriter::Detail(RtBound bound) { floatArrayRequest("Detail ", "bound", bound, 6); }

RtVoid RibWriter::AttributeV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Attribute", name, n, tokens, values); }

}  // namespace quill
