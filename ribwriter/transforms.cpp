// Transformation requests, coordinate systems, and the motion blocks that
// vary transformations over time.

#include <cstring>

#include "diagnostics/report.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

// While "transformpoints" is on, each request also moves the coordinate
// systems the stream follows.
RtVoid RibWriter::Identity() {
    if (tracker_) tracker_->identity();
    print(Request::Identity, "\n");
}
RtVoid RibWriter::Perspective(RtFloat fov) {
    if (tracker_) tracker_->perspective(fov);
    print(Request::Perspective, " %g\n", fov);
}
RtVoid RibWriter::Scale(RtFloat sx, RtFloat sy, RtFloat sz) {
    if (tracker_) tracker_->scale(sx, sy, sz);
    numbersLine(Request::Scale, {sx, sy, sz});
}
RtVoid RibWriter::Skew(RtFloat angle, RtFloat dx1, RtFloat dy1, RtFloat dz1, RtFloat dx2, RtFloat dy2, RtFloat dz2) {
    if (tracker_) {
        const double d1[3] = {dx1, dy1, dz1}, d2[3] = {dx2, dy2, dz2};
        tracker_->skew(angle, d1, d2);
    }
    print(Request::Skew, " %g   %g %g %g   %g %g %g\n", angle, dx1, dy1, dz1, dx2, dy2, dz2);
}
RtVoid RibWriter::CoordinateSystem(RtToken space) {
    if (tracker_) tracker_->coordinateSystem(space, false);
    print(Request::CoordinateSystem, " %s\n", space);
}
RtVoid RibWriter::ScopedCoordinateSystem(RtToken space) {
    if (tracker_) tracker_->coordinateSystem(space, true);
    print(Request::ScopedCoordinateSystem, " %s\n", space);
}
RtVoid RibWriter::CoordSysTransform(RtToken space) {
    if (tracker_ && !tracker_->coordSysTransform(space))
        reportLine(RIE_BADTOKEN, RIE_WARNING, "CoordSysTransform", "quill: CoordSysTransform: \"%s\" is no coordinate system this stream knows; TransformPoints takes the current one as it was\n",
                   space != nullptr ? space : "");
    print(Request::CoordSysTransform, " %s\n", space);
}
RtVoid RibWriter::TransformBegin() {
    if (tracker_) tracker_->push();
    print(Request::TransformBegin, "\n");
}
RtVoid RibWriter::TransformEnd() {
    if (tracker_) tracker_->pop();
    print(Request::TransformEnd, "\n");
}
RtVoid RibWriter::MotionEnd() {
    if (tracker_) tracker_->motionEnd();
    print(Request::MotionEnd, "\n");
}
RtVoid RibWriter::ClippingPlane(RtFloat x, RtFloat y, RtFloat z, RtFloat nx, RtFloat ny, RtFloat nz) { print(Request::ClippingPlane, " %g %g %g %g %g %g\n", x, y, z, nx, ny, nz); }

namespace {

TransformTracker::Matrix matrixOf(const RtMatrix m) {
    TransformTracker::Matrix out;
    for (int i = 0; i < 16; ++i) out[i] = m[i / 4][i % 4];
    return out;
}

}  // namespace

// Keyword and a float array.
RtVoid RibWriter::ConcatTransform(RtMatrix transform) {
    if (tracker_ && transform != nullptr) tracker_->concat(matrixOf(transform));
    floatArrayRequest(Request::ConcatTransform, "transform", reinterpret_cast<RtFloat *>(transform), 16);
}
RtVoid RibWriter::Transform(RtMatrix transform) {
    if (tracker_ && transform != nullptr) tracker_->set(matrixOf(transform));
    floatArrayRequest(Request::Transform, "transform", reinterpret_cast<RtFloat *>(transform), 16);
}
RtVoid RibWriter::MotionBeginV(RtInt n, RtFloat times[], const Lengths *lengths) {
    ArrayRules rules("MotionBegin", lengths);
    if (!rules.countFrom(n, argument::MotionBegin::times, "times")) return;
    n = rules.count("number of times", n);
    if (!rules.present("times", times, n) || !rules.write()) return;
    if (tracker_) tracker_->motionBegin();
    floatArrayRequest(Request::MotionBegin, "times", times, n);
}

// Keyword and single floats, binary when the writer is.
RtVoid RibWriter::Translate(RtFloat dx, RtFloat dy, RtFloat dz) {
    if (tracker_) tracker_->translate(dx, dy, dz);
    floatsRequest(Request::Translate, {dx, dy, dz});
}
RtVoid RibWriter::Rotate(RtFloat angle, RtFloat dx, RtFloat dy, RtFloat dz) {
    if (tracker_) tracker_->rotate(angle, dx, dy, dz);
    floatsRequest(Request::Rotate, {angle, dx, dy, dz});
}
// The requests above, for a check of the values a call would write.
bool RibWriter::numbersAreFloats(const char *keyword) { return std::strcmp(keyword, "Translate") == 0 || std::strcmp(keyword, "Rotate") == 0; }

// Without "transformpoints" a stream cannot transform points.
RtPoint *RibWriter::TransformPoints(RtToken fromspace, RtToken tospace, RtInt n, RtPoint points[]) {
    return tracker_ ? tracker_->transformPoints(fromspace, tospace, n, points) : nullptr;
}

}  // namespace quill
