// Attribute and transformation requests.

#include "counts.h"
#include "rib_writer.h"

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
RtVoid RibWriter::Identity() { print("Identity\n"); }
RtVoid RibWriter::Perspective(RtFloat fov) { print("Perspective %g\n", fov); }
RtVoid RibWriter::Scale(RtFloat sx, RtFloat sy, RtFloat sz) { print("Scale %g %g %g\n", sx, sy, sz); }
RtVoid RibWriter::Skew(RtFloat angle, RtFloat dx1, RtFloat dy1, RtFloat dz1, RtFloat dx2, RtFloat dy2, RtFloat dz2) { print("Skew %g   %g %g %g   %g %g %g\n", angle, dx1, dy1, dz1, dx2, dy2, dz2); }
RtVoid RibWriter::CoordinateSystem(RtToken space) { print("CoordinateSystem \"%s\"\n", space); }
RtVoid RibWriter::CoordSysTransform(RtToken space) { print("CoordSysTransform \"%s\"\n", space); }
RtVoid RibWriter::TransformBegin() { print("TransformBegin\n"); }
RtVoid RibWriter::TransformEnd() { print("TransformEnd\n"); }
RtVoid RibWriter::MotionEnd() { print("MotionEnd\n"); }

// Keyword and a float array.
RtVoid RibWriter::Color(RtColor color) { floatArrayRequest("Color ", "color", color, 3); }
RtVoid RibWriter::Opacity(RtColor color) { floatArrayRequest("Opacity ", "color", color, 3); }
RtVoid RibWriter::Bound(RtBound bound) { floatArrayRequest("Bound ", "bound", bound, 6); }
RtVoid RibWriter::Detail(RtBound bound) { floatArrayRequest("Detail ", "bound", bound, 6); }
RtVoid RibWriter::ConcatTransform(RtMatrix transform) { floatArrayRequest("ConcatTransform ", "transform", reinterpret_cast<RtFloat *>(transform), 16); }
RtVoid RibWriter::Transform(RtMatrix transform) { floatArrayRequest("Transform ", "transform", reinterpret_cast<RtFloat *>(transform), 16); }
RtVoid RibWriter::MotionBeginV(RtInt n, RtFloat times[]) { floatArrayRequest("MotionBegin ", "times", times, checkedCount("MotionBegin", "number of times", n)); }

// Keyword and single floats, binary when the writer is.
RtVoid RibWriter::Translate(RtFloat dx, RtFloat dy, RtFloat dz) { floatsRequest("Translate ", {dx, dy, dz}); }
RtVoid RibWriter::Rotate(RtFloat angle, RtFloat dx, RtFloat dy, RtFloat dz) { floatsRequest("Rotate ", {angle, dx, dy, dz}); }

RtVoid RibWriter::AttributeV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) { namedRequest("Attribute", name, n, tokens, values); }

// A stream cannot transform points.
RtPoint *RibWriter::TransformPoints(RtToken, RtToken, RtInt, RtPoint[]) { return nullptr; }

}  // namespace quill
