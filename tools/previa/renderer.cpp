#include "renderer.h"

#include <algorithm>
#include <cmath>

namespace quill::previa {

namespace {

// Points this close to the eye plane (w) would blow up when divided.
constexpr double kSmallestW = 1e-12;

Vec4 between(const Vec4 &a, const Vec4 &b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
}

uint8_t byte(double value) {
    if (!(value > 0)) return 0;
    if (value >= 1) return 255;
    return static_cast<uint8_t>(value * 255 + 0.5);
}

}  // namespace

Renderer::Renderer(const CameraOptions &camera, WorkBudget &budget)
    : budget_(budget), raster_(camera.width, camera.height, budget), perspective_(camera.perspective), focal_(1 / std::tan(camera.fov * M_PI / 360)), hither_(camera.hither), yon_(camera.yon) {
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
        if (aspect >= 1) {
            left = -aspect, right = aspect, bottom = -1, top = 1;
        } else {
            left = -1, right = 1, bottom = -1 / aspect, top = 1 / aspect;
        }
    }
    screenLeft_ = left;
    screenTop_ = top;
    xScale_ = camera.width / (right - left);
    yScale_ = camera.height / (top - bottom);
}

template <typename Distance>
bool Renderer::clip(Distance distance) {
    bool allInside = true;
    for (const Vec4 &p : work_) {
        if (!(distance(p) >= 0)) {
            allInside = false;
            break;
        }
    }
    if (allInside) return true;

    clipped_.clear();
    clippedSizes_.clear();
    size_t start = 0;
    for (const uint32_t n : sizes_) {
        const size_t before = clipped_.size();
        for (uint32_t i = 0; i < n; ++i) {
            const Vec4 &a = work_[start + i];
            const Vec4 &b = work_[start + (i + 1 < n ? i + 1 : 0)];
            const double da = distance(a), db = distance(b);
            if (da >= 0) clipped_.push_back(a);
            if ((da >= 0) != (db >= 0) && std::isfinite(da) && std::isfinite(db))
                clipped_.push_back(between(a, b, da / (da - db)));
        }
        start += n;
        const size_t kept = clipped_.size() - before;
        if (kept < 3)
            clipped_.resize(before);
        else
            clippedSizes_.push_back(static_cast<uint32_t>(kept));
    }
    work_.swap(clipped_);
    sizes_.swap(clippedSizes_);
    return !sizes_.empty();
}

void Renderer::drawFace(const Vec4 *points, const uint32_t *loopSizes, size_t loops, const Surface &surface,
                        const std::vector<Light> *lights) {
    work_.clear();
    sizes_.clear();
    for (size_t l = 0; l < loops; ++l) {
        const uint32_t n = loopSizes[l];
        if (n >= 3) {
            for (uint32_t i = 0; i < n; ++i) work_.push_back(transform(points[i], toCamera_));
            sizes_.push_back(n);
        }
        points += n;
    }
    if (sizes_.empty()) return;

    if (!clip([](const Vec4 &p) { return p.w - kSmallestW; })) return;
    for (Vec4 &p : work_) {
        p.x /= p.w;
        p.y /= p.w;
        p.z /= p.w;
        p.w = 1;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    }
    const Rgb colour = shade(surface, lights);
    if (!clip([this](const Vec4 &p) { return p.z - hither_; })) return;
    if (!clip([this](const Vec4 &p) { return yon_ - p.z; })) return;

    screen_.clear();
    for (const Vec4 &p : work_) {
        double sx = p.x, sy = p.y, depth = p.z;
        if (perspective_) {
            sx = p.x * focal_ / p.z;
            sy = p.y * focal_ / p.z;
            depth = -1 / p.z;
        }
        const ScreenPoint s{(sx - screenLeft_) * xScale_, (screenTop_ - sy) * yScale_, depth};
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.depth)) return;
        screen_.push_back(s);
    }
    raster_.fill(screen_.data(), sizes_.data(), sizes_.size(), colour);
}

Rgb Renderer::shade(const Surface &surface, const std::vector<Light> *lights) {
    Vec3 colour = surface.colour;
    if (!surface.constant) {
        // Newell's normal of the outline, then turned toward the eye.
        const uint32_t n = sizes_[0];
        Vec3 normal, centre;
        for (uint32_t i = 0; i < n; ++i) {
            const Vec4 &a = work_[i];
            const Vec4 &b = work_[i + 1 < n ? i + 1 : 0];
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
            centre = centre + Vec3{a.x, a.y, a.z};
        }
        centre = centre * (1.0 / n);
        const Vec3 toSurface = perspective_ ? normalized(centre) : Vec3{0, 0, 1};
        normal = length(normal) > 0 ? normalized(normal) : toSurface * -1;
        if (dot(normal, toSurface) > 0) normal = normal * -1;

        Vec3 ambient, diffuse;
        if (lights == nullptr || lights->empty()) {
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
                        const Vec3 toLight = light.position - centre;
                        const double distance2 = dot(toLight, toLight);
                        if (distance2 <= 0) break;
                        const double d = dot(normal, toLight) / std::sqrt(distance2);
                        if (d > 0) diffuse = diffuse + light.colour * (d / distance2);
                        break;
                    }
                }
            }
        }
        colour = colour * (ambient * surface.ka + diffuse * surface.kd);
    }
    return {byte(colour.x), byte(colour.y), byte(colour.z)};
}

}  // namespace quill::previa
