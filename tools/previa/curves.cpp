#include <algorithm>
#include <cmath>

#include "arguments.h"
#include "previewer.h"

namespace quill::previa {

namespace {

// Samples along each cubic segment of a curve.
constexpr int kCurveSamples = 16;
// Sides of a point's disc: enough that no edge strays a quarter sample
// from the circle, within these bounds.
constexpr int kFewestDiscSides = 8, kMostDiscSides = 256;

// How much object space lengths grow on their way to camera space: the cube
// root of the volume a unit cube takes.
double lengthScale(const Matrix &t) {
    const auto &m = t.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return std::cbrt(std::abs(det));
}

Vec3 cross(const Vec3 &a, const Vec3 &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

// Each curve becomes a ribbon of its width that faces the eye, drawn as
// quadrilaterals between points along it in camera space.
void Previewer::curves(const RibRequest &r, RibFixedArguments &a) {
    const std::string_view type = a.string();
    const RibSpan<int32_t> counts = a.integers();
    const std::string_view wrap = a.string();
    if (!inWorld(r)) return;
    const bool cubic = type == "cubic";
    if (!cubic && type != "linear") {
        problem(r, "unknown curve type \"" + ribPrintable(type) + "\"; skipped");
        return;
    }
    const bool periodic = wrap == "periodic";
    if (!periodic && wrap != "nonperiodic") {
        problem(r, "unknown wrap \"" + ribPrintable(wrap) + "\"; skipped");
        return;
    }
    Points points;
    size_t total;
    if (!sumCounts(r, counts, "vertices", total) || !readPoints(r, a.parameters(), points)) return;
    if (points.count < total) {
        problem(r, "the curves have " + std::to_string(total) + " vertices, there are " +
                       std::to_string(points.count) + " points; skipped");
        return;
    }
    const SplineBasis &basis = currentBasis();
    const size_t step = cubic ? static_cast<size_t>(basis.vStep) : 1;
    // Segments and varying values of each curve.
    const auto segmentsOf = [&](size_t n) -> size_t {
        if (!cubic) return periodic ? n : n - 1;
        return periodic ? n / step : (n - 4) / step + 1;
    };
    size_t varying = 0;
    for (const int32_t c : counts) {
        const size_t n = static_cast<size_t>(c);
        const size_t fewest = cubic ? 4 : 2;
        if (n < fewest) {
            problem(r, "a " + std::string(type) + " curve needs " + std::to_string(fewest) + " vertices, not " +
                           std::to_string(n) + "; skipped");
            return;
        }
        if (cubic && (periodic ? n % step : (n - 4) % step) != 0) {
            problem(r, "a cubic curve of " + std::to_string(n) + " vertices does not fit basis step " +
                           std::to_string(step) + "; skipped");
            return;
        }
        varying += segmentsOf(n) + (periodic ? 0 : 1);
    }
    double constantWidth = paramNumber(r, a.parameters(), "constantwidth", 1);
    RibSpan<float> widths;
    if (const size_t w = findParam(r, a.parameters(), "width")) {
        widths = r.floats(w);
        if (widths.size() != varying) {
            problem(r, "\"width\" has " + std::to_string(widths.size()) + " values, not " + std::to_string(varying) + "; " +
                           "the constant width used");
            widths = {};
        }
    }

    const Matrix toCamera = objectToCamera();
    const double scale = lengthScale(toCamera);
    const std::vector<Light> *lights = attributes_.lights ? &attributes_.lights->lights : nullptr;
    const int samples = cubic ? kCurveSamples : 1;
    renderer_->setTransform(Matrix());
    size_t first = 0, firstVarying = 0;
    for (const int32_t c : counts) {
        const size_t n = static_cast<size_t>(c), segments = segmentsOf(n);
        const size_t curveVarying = segments + (periodic ? 0 : 1);
        const size_t m = segments * samples + 1;
        budget_.charge(Work::Vertices, m);
        // Sample k of the curve in camera space, and half its width there.
        const auto sampleAt = [&](size_t k, Vec3 &point, double &half) {
            const size_t s = std::min(k / samples, segments - 1);
            const double t = static_cast<double>(k - s * samples) / samples;
            Vec4 p{0, 0, 0, 0};
            const auto add = [&](size_t i, double weight) {
                const float *q = points.data + (first + i % n) * points.stride;
                const double w = points.stride == 4 ? q[3] : 1;
                p = {p.x + weight * q[0], p.y + weight * q[1], p.z + weight * q[2], p.w + weight * w};
            };
            if (cubic) {
                const double powers[4] = {t * t * t, t * t, t, 1};
                for (size_t i = 0; i < 4; ++i) {
                    double weight = 0;
                    for (int row = 0; row < 4; ++row) weight += powers[row] * basis.v[row][i];
                    add(s * step + i, weight);
                }
            } else {
                add(s, 1 - t);
                add(s + 1, t);
            }
            // A point at infinity makes faces that are not finite, which are not drawn.
            const Vec4 q = transform(p, toCamera);
            point = {q.x / q.w, q.y / q.w, q.z / q.w};
            const double w0 = widths.empty() ? constantWidth : widths[firstVarying + s];
            const double w1 = widths.empty() ? constantWidth : widths[firstVarying + (s + 1) % curveVarying];
            half = (w0 + t * (w1 - w0)) * scale / 2;
        };
        // Three samples at a time, the one drawn to and its neighbours, which
        // give the direction of the curve.
        Vec3 before, at, after, offset;
        double atHalf = 0, afterHalf = 0;
        sampleAt(0, at, atHalf);
        before = at;
        after = at;
        afterHalf = atHalf;
        if (m > 1) sampleAt(1, after, afterHalf);
        Vec4 quad[4];
        for (size_t i = 0; i < m; ++i) {
            const Vec3 across = cross(after - before, renderer_->towardEye(at));
            // Where the curve stops for a moment, the last direction holds.
            if (length(across) > 0) offset = normalized(across) * atHalf;
            quad[i > 0 ? 3 : 0] = {at.x - offset.x, at.y - offset.y, at.z - offset.z, 1};
            quad[i > 0 ? 2 : 1] = {at.x + offset.x, at.y + offset.y, at.z + offset.z, 1};
            if (i > 0) {
                const uint32_t four = 4;
                renderer_->drawFace(quad, &four, 1, attributes_.surface, lights);
                quad[0] = quad[3];
                quad[1] = quad[2];
            }
            before = at;
            at = after;
            atHalf = afterHalf;
            if (i + 2 < m) sampleAt(i + 2, after, afterHalf);
        }
        first += n;
        firstVarying += curveVarying;
    }
}

// Each point becomes a disc of its width, parallel to the picture.
void Previewer::points(const RibRequest &r, RibFixedArguments &a) {
    Points points;
    if (!inWorld(r) || !readPoints(r, a.parameters(), points)) return;
    const double constantWidth = paramNumber(r, a.parameters(), "constantwidth", 1);
    RibSpan<float> widths;
    if (const size_t w = findParam(r, a.parameters(), "width")) {
        widths = r.floats(w);
        if (widths.size() != points.count) {
            problem(r, "\"width\" has " + std::to_string(widths.size()) + " values, not " +
                           std::to_string(points.count) + "; the constant width used");
            widths = {};
        }
    }
    const Matrix toCamera = objectToCamera();
    const double scale = lengthScale(toCamera);
    const std::vector<Light> *lights = attributes_.lights ? &attributes_.lights->lights : nullptr;
    renderer_->setTransform(Matrix());
    for (size_t i = 0; i < points.count; ++i) {
        const float *p = points.data + i * points.stride;
        const Vec4 q = transform({p[0], p[1], p[2], points.stride == 4 ? p[3] : 1.0}, toCamera);
        if (!(q.w != 0)) continue;
        const Vec3 centre{q.x / q.w, q.y / q.w, q.z / q.w};
        const double radius = (widths.empty() ? constantWidth : widths[i]) * scale / 2;
        const double across = radius * renderer_->samplesPerUnit(centre);
        if (!(across > 0) || !std::isfinite(across)) continue;
        int sides = kFewestDiscSides;
        if (across > 0.25) {
            const double exact = std::ceil(M_PI / std::acos(1 - 0.25 / across));
            sides = exact >= kMostDiscSides ? kMostDiscSides : std::max(kFewestDiscSides, static_cast<int>(exact));
        }
        budget_.charge(Work::Vertices, static_cast<uint64_t>(sides));
        facePoints_.clear();
        // The corners lie outside the circle by as much as the edges lie
        // inside it, so that the disc covers as much as the circle.
        const double outer = radius * 2 / (1 + std::cos(M_PI / sides));
        for (int k = 0; k < sides; ++k) {
            const double angle = 2 * M_PI * k / sides;
            facePoints_.push_back({centre.x + outer * std::cos(angle), centre.y + outer * std::sin(angle), centre.z, 1});
        }
        const uint32_t n = static_cast<uint32_t>(sides);
        renderer_->drawFace(facePoints_.data(), &n, 1, attributes_.surface, lights);
    }
}

}  // namespace quill::previa
