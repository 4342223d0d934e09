/*
 * Turns faces into coloured screen polygons for the raster. Each face is moved to camera space,
 * clipped at the eye plane, divided by w, shaded, clipped at the near and far planes, projected
 * and filled. The current face lives in member arrays of points, loop sizes and, for smooth
 * shading, one normal or colour per point; every stage rewrites them in place, so the stages must
 * run in this order and one face at a time. The raster works at sample resolution, and asking for
 * the picture averages the samples down.
 */
#include "renderer.h"

#include <algorithm>
#include <cmath>

namespace quill::previa {

namespace {

// Points this close to the eye plane (w) would blow up when divided.
constexpr double kSmallestW = 1e-12;

// Interpolates w along with the rest, which is what makes a cut before the divide by w land on the
// true edge.
Vec4 between(const Vec4 &a, const Vec4 &b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
}

// Maps [0, 1] to 0..255 with rounding, so 0.5 gives 128; NaN and negatives give 0.
uint8_t byte(double value) {
    if (!(value > 0)) return 0;
    if (value >= 1) return 255;
    return static_cast<uint8_t>(value * 255 + 0.5);
}

}  // namespace

// The field of view is in degrees, and fov * pi / 360 is half of it in radians: 90 degrees gives a
// focal length of 1, so a point with x equal to z lands at screen x = 1.
Renderer::Renderer(const CameraOptions &camera, WorkBudget &budget)
    : budget_(budget), raster_(camera.width * camera.xSamples, camera.height * camera.ySamples, budget), xSamples_(camera.xSamples), ySamples_(camera.ySamples), perspective_(camera.perspective), focal_(1 / std::tan(camera.fov * M_PI / 360)), hither_(camera.hither), yon_(camera.yon) {
    double left, right, bottom, top;
    if (camera.hasScreenWindow) {
        left = camera.screenWindow[0];
        right = camera.screenWindow[1];
        bottom = camera.screenWindow[2];
        top = camera.screenWindow[3];
    } else {
        // The shorter side of the frame spans [-1, 1].
        const double aspect = camera.frameAspect > 0 ? camera.frameAspect
                                                     : camera.width * camera.pixelAspect / camera.height;
        // A 640 by 480 frame with square pixels has aspect 1.333 and spans 1.333 either side in x;
        // 300 by 600 has 0.5 and spans 2 either side in y.
        if (aspect >= 1) {
            left = -aspect, right = aspect, bottom = -1, top = 1;
        } else {
            left = -1, right = 1, bottom = -1 / aspect, top = 1 / aspect;
        }
    }
    screenLeft_ = left;
    screenTop_ = top;
    // Samples, not final pixels, per screen unit. A reversed screen window makes a scale negative
    // and mirrors the picture.
    xScale_ = raster_.width() / (right - left);
    yScale_ = raster_.height() / (top - bottom);
}

// The reference is to storage inside the renderer; when samples are averaged, the next call
// overwrites it.
const std::vector<uint8_t> &Renderer::picture() {
    if (xSamples_ == 1 && ySamples_ == 1) return raster_.pixels();
    averaged_ = raster_.averaged(xSamples_, ySamples_);
    return averaged_;
}

// Takes the finer of the two axes. In perspective it falls off with distance: scale 240 and focal
// length 1 give 60 at z = 4. At or behind the eye the result is 0, so callers must not divide by
// it unchecked.
double Renderer::samplesPerUnit(const Vec3 &position) const {
    const double scale = std::max(std::abs(xScale_), std::abs(yScale_));
    if (!perspective_) return scale;
    return position.z > 0 ? scale * focal_ / position.z : 0;
}

// Cuts every loop of the current face by one plane, keeping points whose distance is not negative.
// The distance must be linear in the point, or the cuts land in the wrong place. False means
// nothing is left to draw.
template <typename Distance>
bool Renderer::clip(Distance distance) {
    bool allInside = true;
    for (const Vec4 &p : work_) {
        // Written as a negation so that a NaN distance counts as outside.
        if (!(distance(p) >= 0)) {
            allInside = false;
            break;
        }
    }
    if (allInside) return true;

    const bool shaded = !shades_.empty();
    clipped_.clear();
    clippedSizes_.clear();
    clippedShades_.clear();
    size_t start = 0;
    for (const uint32_t n : sizes_) {
        const size_t before = clipped_.size();
        for (uint32_t i = 0; i < n; ++i) {
            const size_t ia = start + i, ib = start + (i + 1 < n ? i + 1 : 0);
            const Vec4 &a = work_[ia];
            const Vec4 &b = work_[ib];
            const double da = distance(a), db = distance(b);
            // The kept point goes in before the cut on its outgoing edge, which preserves the
            // order of the outline.
            if (da >= 0) {
                clipped_.push_back(a);
                if (shaded) clippedShades_.push_back(shades_[ia]);
            }
            // Only one end is inside, so da - db cannot be zero: distances 3 and -1 cut at t =
            // 0.75. An infinite distance would make t useless, so that edge gets no cut.
            if ((da >= 0) != (db >= 0) && std::isfinite(da) && std::isfinite(db)) {
                const double t = da / (da - db);
                clipped_.push_back(between(a, b, t));
                if (shaded) clippedShades_.push_back(shades_[ia] + (shades_[ib] - shades_[ia]) * t);
            }
        }
        start += n;
        const size_t kept = clipped_.size() - before;
        // What is left of this loop has no area; its points and shades go together so the arrays
        // stay parallel.
        if (kept < 3) {
            clipped_.resize(before);
            if (shaded) clippedShades_.resize(before);
        } else {
            clippedSizes_.push_back(static_cast<uint32_t>(kept));
        }
    }
    // Swapping hands the old storage to the next clip instead of freeing it.
    work_.swap(clipped_);
    sizes_.swap(clippedSizes_);
    shades_.swap(clippedShades_);
    return !sizes_.empty();
}

void Renderer::drawFace(const Vec4 *points, const uint32_t *loopSizes, size_t loops, const Surface &surface,
                        const std::vector<Light> *lights, const Vec3 *normals) {
    const bool smooth = normals != nullptr && surface.smooth && !surface.constant;
    // Normals go to camera space through the inverse transpose, here its
    // adjugate: only their directions matter.
    double cofactor[3][3];
    // The cyclic indices give each cofactor its sign. Doubling x gives the diagonal 1, 2, 2, so
    // normal (1, 1, 0) becomes (1, 2, 0), still perpendicular to the stretched surface. Nothing is
    // divided by the determinant, so a flattening transform is no special case.
    const auto &m = toCamera_.m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cofactor[i][j] = m[(i + 1) % 3][(j + 1) % 3] * m[(i + 2) % 3][(j + 2) % 3] -
                             m[(i + 1) % 3][(j + 2) % 3] * m[(i + 2) % 3][(j + 1) % 3];
    work_.clear();
    sizes_.clear();
    shades_.clear();
    for (size_t l = 0; l < loops; ++l) {
        const uint32_t n = loopSizes[l];
        if (n >= 3) {
            for (uint32_t i = 0; i < n; ++i) {
                work_.push_back(transform(points[i], toCamera_));
                if (!smooth) continue;
                const Vec3 &v = normals[i];
                shades_.push_back({v.x * cofactor[0][0] + v.y * cofactor[1][0] + v.z * cofactor[2][0],
                                   v.x * cofactor[0][1] + v.y * cofactor[1][1] + v.z * cofactor[2][1],
                                   v.x * cofactor[0][2] + v.y * cofactor[1][2] + v.z * cofactor[2][2]});
            }
            sizes_.push_back(n);
        }
        // Advances past dropped loops as well, or the next loop would read the wrong points and
        // normals.
        points += n;
        if (normals) normals += n;
    }
    if (sizes_.empty()) return;

    // Has to precede the divide: a negative w would flip the point to the other side of the eye.
    if (!clip([](const Vec4 &p) { return p.w - kSmallestW; })) return;
    for (Vec4 &p : work_) {
        p.x /= p.w;
        p.y /= p.w;
        p.z /= p.w;
        p.w = 1;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    }
    // Shaded before the near and far cuts, so those cuts do not move the centre at which point
    // lights are evaluated.
    const Rgb colour = shade(surface, lights);
    // The normals become colours, blended from here on.
    for (size_t i = 0; i < shades_.size(); ++i)
        shades_[i] = lit(surface, lights, shades_[i], {work_[i].x, work_[i].y, work_[i].z}) * 255.0;
    // Perspective divides by z further down, so hither_ has to be positive for this cut to remove
    // everything at or behind the eye.
    if (!clip([this](const Vec4 &p) { return p.z - hither_; })) return;
    if (!clip([this](const Vec4 &p) { return yon_ - p.z; })) return;

    screen_.clear();
    for (const Vec4 &p : work_) {
        double sx = p.x, sy = p.y, depth = p.z;
        if (perspective_) {
            sx = p.x * focal_ / p.z;
            sy = p.y * focal_ / p.z;
            // Across a perspective picture 1 / z varies linearly while z does not. The minus sign
            // keeps nearer smaller: z = 2 gives -0.5, z = 4 gives -0.25.
            depth = -1 / p.z;
        }
        // Raster y runs downward, so it is measured from the top of the window.
        ScreenPoint s{(sx - screenLeft_) * xScale_, (screenTop_ - sy) * yScale_, depth};
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.depth)) return;
        if (!shades_.empty()) {
            // The point is not pushed yet, so the size of screen_ is its index.
            const Vec3 &c = shades_[screen_.size()];
            s.r = c.x;
            s.g = c.y;
            s.b = c.z;
        }
        screen_.push_back(s);
    }
    if (shades_.empty())
        raster_.fill(screen_.data(), sizes_.data(), sizes_.size(), colour);
    else
        raster_.fillShaded(screen_.data(), sizes_.data(), sizes_.size());
}

// One colour for the whole face, taken from its first loop. Needs at least one loop in sizes_,
// which drawFace has made sure of.
Rgb Renderer::shade(const Surface &surface, const std::vector<Light> *lights) {
    Vec3 colour = surface.colour;
    if (!surface.constant) {
        // Newell's normal of the outline.
        const uint32_t n = sizes_[0];
        // The sum also works for concave and slightly bent outlines. Its length is twice the area:
        // a unit square facing along z gives (0, 0, 2), and lit normalizes it.
        Vec3 normal, centre;
        for (uint32_t i = 0; i < n; ++i) {
            const Vec4 &a = work_[i];
            const Vec4 &b = work_[i + 1 < n ? i + 1 : 0];
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
            centre = centre + Vec3{a.x, a.y, a.z};
        }
        colour = lit(surface, lights, normal, centre * (1.0 / n));
    }
    return {byte(colour.x), byte(colour.y), byte(colour.z)};
}

// Works in camera space with the eye at the origin. The result is not clamped; bright lights can
// take it above 1, and the conversion to bytes limits it.
Vec3 Renderer::lit(const Surface &surface, const std::vector<Light> *lights, Vec3 normal, const Vec3 &position) {
    if (surface.constant) return surface.colour;
    // Turned toward the eye: both sides of a surface are lit.
    const Vec3 toSurface = perspective_ ? normalized(position) : Vec3{0, 0, 1};
    // A face without area has no normal and is treated as facing the eye.
    normal = length(normal) > 0 ? normalized(normal) : toSurface * -1;
    if (dot(normal, toSurface) > 0) normal = normal * -1;

    Vec3 ambient, diffuse;
    if (lights == nullptr || lights->empty()) {
        // Without lights the surface is lit as if by a white light at the eye, brightest where it
        // is seen square on.
        diffuse = Vec3{1, 1, 1} * -dot(normal, toSurface);
    } else {
        budget_.charge(Work::Lights, lights->size());
        for (const Light &light : *lights) {
            switch (light.kind) {
                case Light::Kind::Ambient:
                    ambient = ambient + light.colour;
                    break;
                case Light::Kind::Distant: {
                    const double d = dot(normal, light.towardLight);
                    if (d > 0) diffuse = diffuse + light.colour * d;
                    break;
                }
                case Light::Kind::Point: {
                    const Vec3 toLight = light.position - position;
                    const double distance2 = dot(toLight, toLight);
                    // A light exactly at the point has no direction and would divide by zero.
                    if (distance2 <= 0) break;
                    const double d = dot(normal, toLight) / std::sqrt(distance2);
                    // Inverse-square falloff: a light 2 units straight above the surface adds a
                    // quarter of its colour.
                    if (d > 0) diffuse = diffuse + light.colour * (d / distance2);
                    break;
                }
            }
        }
    }
    return surface.colour * (ambient * surface.ka + diffuse * surface.kd);
}

}  // namespace quill::previa
