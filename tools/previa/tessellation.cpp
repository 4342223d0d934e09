#include <algorithm>
#include <cmath>
#include <limits>

#include "arguments.h"
#include "previewer.h"

namespace quill::previa {

// ---- Geometry --------------------------------------------------------------------------

// Face f has loopsPerFace[f] loops (one when null); loop l has loopSizes[l]
// vertices, numbered by `indices` (the points in order when null). The
// callers have checked every count and number.
void Previewer::drawFaces(const Points &points, size_t faces, const int32_t *loopsPerFace, const int32_t *loopSizes,
                          const int32_t *indices) {
    renderer_->setTransform(objectToCamera());
    const size_t colours = points.colours.size() / 3;
    const bool perFace = colours == faces && (points.uniformColours || colours != points.count);
    const bool perPoint = !perFace && colours == points.count;
    const bool single = !perFace && !perPoint && colours == 1;
    Surface surface = attributes_.surface;
    const float *cs = points.colours.data();
    if (single) surface.colour = {cs[0], cs[1], cs[2]};
    const int stride = points.stride;

    size_t loop = 0, vertex = 0;
    for (size_t f = 0; f < faces; ++f) {
        const size_t loops = loopsPerFace ? static_cast<size_t>(loopsPerFace[f]) : 1;
        facePoints_.clear();
        faceSizes_.clear();
        Vec3 sum;
        for (size_t l = 0; l < loops; ++l, ++loop) {
            const size_t n = static_cast<size_t>(loopSizes[loop]);
            for (size_t k = 0; k < n; ++k, ++vertex) {
                const size_t i = indices ? static_cast<size_t>(indices[vertex]) : vertex;
                const float *p = points.data + i * stride;
                facePoints_.push_back({p[0], p[1], p[2], stride == 4 ? p[3] : 1.0});
                if (perPoint && l == 0) sum = sum + Vec3{cs[3 * i], cs[3 * i + 1], cs[3 * i + 2]};
            }
            faceSizes_.push_back(static_cast<uint32_t>(n));
        }
        if (perFace) surface.colour = {cs[3 * f], cs[3 * f + 1], cs[3 * f + 2]};
        if (perPoint && loops > 0 && faceSizes_[0] > 0) surface.colour = sum * (1.0 / faceSizes_[0]);
        renderer_->drawFace(facePoints_.data(), faceSizes_.data(), faceSizes_.size(), surface, &attributes_.lights);
    }
}

// The quadrilaterals between neighbouring points of an nu by nv grid, u
// running fastest.
void Previewer::drawGrid(const Points &points, size_t nu, size_t nv, bool uPeriodic, bool vPeriodic) {
    const size_t uQuads = uPeriodic && nu > 2 ? nu : nu - 1;
    const size_t vQuads = vPeriodic && nv > 2 ? nv : nv - 1;
    gridIndices_.clear();
    for (size_t v = 0; v < vQuads; ++v) {
        const size_t v1 = (v + 1) % nv;
        for (size_t u = 0; u < uQuads; ++u) {
            const size_t u1 = (u + 1) % nu;
            gridIndices_.push_back(static_cast<int32_t>(v * nu + u));
            gridIndices_.push_back(static_cast<int32_t>(v * nu + u1));
            gridIndices_.push_back(static_cast<int32_t>(v1 * nu + u1));
            gridIndices_.push_back(static_cast<int32_t>(v1 * nu + u));
        }
    }
    gridSizes_.assign(gridIndices_.size() / 4, 4);
    drawFaces(points, gridSizes_.size(), nullptr, gridSizes_.data(), gridIndices_.data());
}

void Previewer::polygon(const Request &r) {
    Points points;
    if (!inWorld(r) || !readPoints(r, 0, points)) return;
    if (points.count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        problem(r, "too many vertices; skipped");
        return;
    }
    const int32_t n = static_cast<int32_t>(points.count);
    drawFaces(points, 1, nullptr, &n, nullptr);
}

void Previewer::generalPolygon(const Request &r) {
    Points points;
    size_t total;
    if (!inWorld(r)) return;
    if (!integral(r, 0)) {
        problem(r, "expects the vertex counts of its loops; skipped");
        return;
    }
    const Span<int32_t> loops = r.integers(0);
    if (!sumCounts(r, loops, "vertices", total) || !readPoints(r, 1, points)) return;
    if (points.count < total) {
        problem(r, "the loops have " + std::to_string(total) + " vertices, there are " +
                       std::to_string(points.count) + " points; skipped");
        return;
    }
    const int32_t loopCount = static_cast<int32_t>(loops.size());
    drawFaces(points, 1, &loopCount, loops.data(), nullptr);
}

void Previewer::pointsPolygons(const Request &r) {
    Points points;
    size_t total;
    if (!inWorld(r)) return;
    if (!integral(r, 0) || !integral(r, 1)) {
        problem(r, "expects vertex counts and vertex numbers; skipped");
        return;
    }
    const Span<int32_t> sizes = r.integers(0), indices = r.integers(1);
    if (!sumCounts(r, sizes, "vertices", total) || !readPoints(r, 2, points) ||
        !checkIndices(r, indices, total, points.count))
        return;
    drawFaces(points, sizes.size(), nullptr, sizes.data(), indices.data());
}

void Previewer::pointsGeneralPolygons(const Request &r) {
    Points points;
    size_t loopTotal, vertexTotal;
    if (!inWorld(r)) return;
    if (!integral(r, 0) || !integral(r, 1) || !integral(r, 2)) {
        problem(r, "expects loop counts, vertex counts and vertex numbers; skipped");
        return;
    }
    const Span<int32_t> loops = r.integers(0), sizes = r.integers(1), indices = r.integers(2);
    if (!sumCounts(r, loops, "loops", loopTotal)) return;
    if (sizes.size() < loopTotal) {
        problem(r, "the polygons have " + std::to_string(loopTotal) + " loops, there are " +
                       std::to_string(sizes.size()) + " vertex counts; skipped");
        return;
    }
    if (!sumCounts(r, Span<int32_t>(sizes.data(), loopTotal), "vertices", vertexTotal) ||
        !readPoints(r, 3, points) || !checkIndices(r, indices, vertexTotal, points.count))
        return;
    drawFaces(points, loops.size(), loops.data(), sizes.data(), indices.data());
}

// The faces of the control mesh; tags are not applied.
void Previewer::subdivisionMesh(const Request &r) {
    Points points;
    size_t total;
    if (!inWorld(r)) return;
    if (!r.args.empty() && !r.args[0].isString()) {
        problem(r, "expects a scheme name first; skipped");
        return;
    }
    if (!integral(r, 1) || !integral(r, 2)) {
        problem(r, "expects vertex counts and vertex numbers; skipped");
        return;
    }
    size_t first = 3;
    while (first < r.args.size() && !r.args[first].isString()) ++first;
    const Span<int32_t> sizes = r.integers(1), indices = r.integers(2);
    if (!sumCounts(r, sizes, "vertices", total) || !readPoints(r, first, points) ||
        !checkIndices(r, indices, total, points.count))
        return;
    drawFaces(points, sizes.size(), nullptr, sizes.data(), indices.data());
}

void Previewer::patch(const Request &r) {
    Points points;
    if (!inWorld(r)) return;
    const std::string_view type = r.string(0);
    const size_t side = type == "bilinear" ? 2 : type == "bicubic" ? 4
                                                                   : 0;
    if (side == 0) {
        problem(r, "unknown patch type \"" + std::string(type) + "\"; skipped");
        return;
    }
    if (!readPoints(r, 1, points)) return;
    if (points.count != side * side) {
        problem(r, "a " + std::string(type) + " patch has " + std::to_string(side * side) + " points, not " +
                       std::to_string(points.count) + "; skipped");
        return;
    }
    drawGrid(points, side, side, false, false);
}

void Previewer::patchMesh(const Request &r) {
    Points points;
    if (!inWorld(r)) return;
    const std::string_view type = r.string(0);
    if (type != "bilinear" && type != "bicubic") {
        problem(r, "unknown patch type \"" + std::string(type) + "\"; skipped");
        return;
    }
    if (!integral(r, 1) || !r.args[1].isNumber() || !integral(r, 3) || !r.args[3].isNumber() ||
        !r.args[2].isString() || !r.args[4].isString()) {
        problem(r, "expects a type, nu, a u wrap, nv and a v wrap; skipped");
        return;
    }
    const int32_t nu = r.integers(1)[0], nv = r.integers(3)[0];
    if (nu < 1 || nv < 1) {
        problem(r, "nu and nv must be at least 1; skipped");
        return;
    }
    if (!readPoints(r, 5, points)) return;
    const size_t count = static_cast<size_t>(nu) * static_cast<size_t>(nv);
    if (points.count != count) {
        problem(r, "nu times nv is " + std::to_string(count) + ", there are " + std::to_string(points.count) +
                       " points; skipped");
        return;
    }
    drawGrid(points, nu, nv, r.string(2) == "periodic", r.string(4) == "periodic");
}

void Previewer::nuPatch(const Request &r) {
    Points points;
    if (!inWorld(r)) return;
    if (r.args.size() < 10 || !integral(r, 0) || !r.args[0].isNumber() || !integral(r, 5) ||
        !r.args[5].isNumber()) {
        problem(r, "expects nu, uorder, uknot, umin, umax, nv, vorder, vknot, vmin and vmax; skipped");
        return;
    }
    const int32_t nu = r.integers(0)[0], nv = r.integers(5)[0];
    if (nu < 1 || nv < 1) {
        problem(r, "nu and nv must be at least 1; skipped");
        return;
    }
    if (!readPoints(r, 10, points)) return;
    const size_t count = static_cast<size_t>(nu) * static_cast<size_t>(nv);
    if (points.count != count) {
        problem(r, "nu times nv is " + std::to_string(count) + ", there are " + std::to_string(points.count) +
                       " points; skipped");
        return;
    }
    drawGrid(points, nu, nv, false, false);
}

// A surface of revolution: `point(theta, v)` with theta in radians from 0 to
// thetaMax and v from 0 to 1, cut into vSteps rings.
template <typename SurfacePoint>
void Previewer::drawQuadric(const Request &r, size_t first, double thetaMax, size_t vSteps, SurfacePoint point) {
    thetaMax = std::clamp(thetaMax, -360.0, 360.0);
    const size_t uSteps = std::max<size_t>(1, static_cast<size_t>(std::ceil(64 * std::abs(thetaMax) / 360)));
    if (thetaMax == 0 || !std::isfinite(thetaMax)) return;
    vSteps = std::clamp<size_t>(vSteps, 1, 64);
    quadricPoints_.clear();
    for (size_t j = 0; j <= vSteps; ++j) {
        for (size_t i = 0; i <= uSteps; ++i) {
            const Vec3 p = point(thetaMax * M_PI / 180 * i / uSteps, static_cast<double>(j) / vSteps);
            quadricPoints_.push_back(static_cast<float>(p.x));
            quadricPoints_.push_back(static_cast<float>(p.y));
            quadricPoints_.push_back(static_cast<float>(p.z));
        }
    }
    Points points;
    points.data = quadricPoints_.data();
    points.count = quadricPoints_.size() / 3;
    // One colour for the whole quadric: the mean of what "Cs" gives.
    float colour[3];
    if (const size_t c = findParam(r, first, "Cs")) {
        const Span<float> cs = r.floats(c);
        if (!cs.empty() && cs.size() % 3 == 0) {
            double sum[3] = {0, 0, 0};
            for (size_t k = 0; k < cs.size(); ++k) sum[k % 3] += cs[k];
            for (int k = 0; k < 3; ++k) colour[k] = static_cast<float>(sum[k] * 3 / cs.size());
            points.colours = Span<float>(colour, 3);
        }
    }
    drawGrid(points, uSteps + 1, vSteps + 1, false, false);
}

namespace {

size_t stepsFor(double fraction) {
    const double steps = std::ceil(std::abs(fraction) * 32);
    return steps >= 1 && steps <= 64 ? static_cast<size_t>(steps) : steps > 64 ? 64
                                                                               : 1;
}

}  // namespace

void Previewer::sphere(const Request &r) {
    double v[4];
    if (!inWorld(r) || !numbers(r, 4, v)) return;
    const double radius = v[0], size = std::abs(radius);
    if (!(size > 0)) return;
    const double zLow = std::clamp(std::min(v[1], v[2]), -size, size);
    const double zHigh = std::clamp(std::max(v[1], v[2]), -size, size);
    const double phiLow = std::asin(zLow / size), phiHigh = std::asin(zHigh / size);
    drawQuadric(r, 4, v[3], stepsFor((phiHigh - phiLow) / M_PI), [&](double theta, double t) {
        const double phi = phiLow + t * (phiHigh - phiLow);
        return Vec3{radius * std::cos(phi) * std::cos(theta), radius * std::cos(phi) * std::sin(theta),
                    size * std::sin(phi)};
    });
}

void Previewer::cylinder(const Request &r) {
    double v[4];
    if (!inWorld(r) || !numbers(r, 4, v)) return;
    drawQuadric(r, 4, v[3], 1, [&](double theta, double t) {
        return Vec3{v[0] * std::cos(theta), v[0] * std::sin(theta), v[1] + t * (v[2] - v[1])};
    });
}

void Previewer::cone(const Request &r) {
    double v[3];
    if (!inWorld(r) || !numbers(r, 3, v)) return;
    drawQuadric(r, 3, v[2], 1, [&](double theta, double t) {
        return Vec3{v[1] * (1 - t) * std::cos(theta), v[1] * (1 - t) * std::sin(theta), t * v[0]};
    });
}

void Previewer::disk(const Request &r) {
    double v[3];
    if (!inWorld(r) || !numbers(r, 3, v)) return;
    drawQuadric(r, 3, v[2], 1, [&](double theta, double t) {
        return Vec3{v[1] * (1 - t) * std::cos(theta), v[1] * (1 - t) * std::sin(theta), v[0]};
    });
}

void Previewer::paraboloid(const Request &r) {
    double v[4];
    if (!inWorld(r) || !numbers(r, 4, v)) return;
    drawQuadric(r, 4, v[3], 16, [&](double theta, double t) {
        const double z = v[1] + t * (v[2] - v[1]);
        const double radius = v[2] != 0 ? v[0] * std::sqrt(std::max(0.0, z / v[2])) : 0;
        return Vec3{radius * std::cos(theta), radius * std::sin(theta), z};
    });
}

void Previewer::hyperboloid(const Request &r) {
    double v[7];
    if (!inWorld(r) || !numbers(r, 7, v)) return;
    drawQuadric(r, 7, v[6], 1, [&](double theta, double t) {
        const Vec3 p = Vec3{v[0], v[1], v[2]} + (Vec3{v[3], v[4], v[5]} - Vec3{v[0], v[1], v[2]}) * t;
        const double c = std::cos(theta), s = std::sin(theta);
        return Vec3{p.x * c - p.y * s, p.x * s + p.y * c, p.z};
    });
}

void Previewer::torus(const Request &r) {
    double v[5];
    if (!inWorld(r) || !numbers(r, 5, v)) return;
    const double phiLow = v[2] * M_PI / 180, phiHigh = v[3] * M_PI / 180;
    drawQuadric(r, 5, v[4], stepsFor((phiHigh - phiLow) / (2 * M_PI)), [&](double theta, double t) {
        const double phi = phiLow + t * (phiHigh - phiLow);
        const double ring = v[0] + v[1] * std::cos(phi);
        return Vec3{ring * std::cos(theta), ring * std::sin(theta), v[1] * std::sin(phi)};
    });
}
}  // namespace quill::previa
