#pragma once
// From object space to pixels: transformation, clipping against the hither
// and yon planes, flat shading, projection and the depth-buffered fill.

#include <cstdint>
#include <string>
#include <vector>

#include "matrix.h"
#include "raster.h"

namespace quill::previa {

// What the requests before WorldBegin set up.
struct CameraOptions {
    int width = 640, height = 480;
    double pixelAspect = 1;
    double frameAspect = 0;  // 0: from the resolution
    bool hasScreenWindow = false;
    double screenWindow[4] = {-1, 1, -1, 1};  // left, right, bottom, top
    bool perspective = false;
    double fov = 90;
    double hither = 1e-10, yon = 1e38;
    int xSamples = 1, ySamples = 1;  // per pixel, each side
    std::string display;             // the file to write; "" for the default
};

// A light, in camera space.
struct Light {
    enum class Kind { Ambient,
                      Distant,
                      Point };
    Kind kind = Kind::Distant;
    Vec3 colour{1, 1, 1};        // intensity times lightcolor
    Vec3 towardLight{0, 0, -1};  // distant lights
    Vec3 position;               // point lights
};

struct Surface {
    Vec3 colour{1, 1, 1};
    bool constant = false;  // flat colour, no lighting
    bool smooth = false;    // shaded at the vertices and blended across faces, where normals are known
    double ka = 1, kd = 1;
};

class Renderer {
public:
    // The work of drawing is charged to `budget`.
    Renderer(const CameraOptions &camera, WorkBudget &budget);

    // From the space of the points handed to drawFace to camera space.
    void setTransform(const Matrix &objectToCamera) { toCamera_ = objectToCamera; }

    // Draws one face: `loops` loops of homogeneous points, the first the
    // outline and the others holes. `lights` null or empty: lit from the eye.
    // With `normals`, one for each point, a smooth surface is shaded at its
    // points and the colours blended.
    void drawFace(const Vec4 *points, const uint32_t *loopSizes, size_t loops, const Surface &surface,
                  const std::vector<Light> *lights, const Vec3 *normals = nullptr);

    // Pixels of the drawing (samples of the picture) a length of one at
    // `position` in camera space spans; 0 behind the eye.
    double samplesPerUnit(const Vec3 &position) const;

    // The direction from `position` in camera space toward the eye.
    Vec3 towardEye(const Vec3 &position) const { return perspective_ ? position * -1.0 : Vec3{0, 0, -1}; }

    int width() const { return raster_.width() / xSamples_; }
    int height() const { return raster_.height() / ySamples_; }
    // The picture, its samples filtered down to pixels.
    const std::vector<uint8_t> &picture();

private:
    using Loops = std::vector<Vec4>;
    // Keeps the parts of the loops where `distance` is not negative.
    template <typename Distance>
    bool clip(Distance distance);
    Rgb shade(const Surface &surface, const std::vector<Light> *lights);
    // The colour of a surface at `position` facing `normal`, both in camera space.
    Vec3 lit(const Surface &surface, const std::vector<Light> *lights, Vec3 normal, const Vec3 &position);

    WorkBudget &budget_;
    Raster raster_;
    int xSamples_, ySamples_;
    std::vector<uint8_t> averaged_;
    Matrix toCamera_;
    bool perspective_;
    double focal_;  // 1 / tan(fov / 2)
    double hither_, yon_;
    double screenLeft_, screenTop_, xScale_, yScale_;

    // Scratch, kept between faces.
    std::vector<Vec4> work_, clipped_;
    std::vector<Vec3> shades_, clippedShades_;  // per point of work_ when shaded smooth
    std::vector<uint32_t> sizes_, clippedSizes_;
    std::vector<ScreenPoint> screen_;
};

}  // namespace quill::previa
