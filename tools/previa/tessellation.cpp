/*
 * Turns polygons, point meshes and quadrics into faces for the renderer. The polygon handlers
 * check their counts and indices, then go straight to drawFaces(). A quadric handler gives
 * drawQuadric() a function of angle and height, which is sampled into a grid of floats that
 * drawGrid() cuts into quadrilaterals for drawFaces(). The member vectors holding points, indices
 * and sizes are scratch that the next call overwrites, so nothing may refill them before the
 * drawing call returns.
 */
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
    // The number of colours decides what they belong to: a box of 6 faces and 8 points takes 6 as
    // one per face and 8 as one per point. When both counts match, as for 4 faces on 4 points,
    // they go to the points unless uniformColours is set. A number that fits neither, other than
    // 1, leaves the attribute colour in place.
    const bool perFace = colours == faces && (points.uniformColours || colours != points.count);
    const bool perPoint = !perFace && colours == points.count;
    const bool single = !perFace && !perPoint && colours == 1;
    Surface surface = attributes_.surface;
    const float *cs = points.colours.data();
    if (single) surface.colour = {cs[0], cs[1], cs[2]};
    const int stride = points.stride;
    const std::vector<Light> *lights = attributes_.lights ? &attributes_.lights->lights : nullptr;
    const Vec3 *normals = smoothNormals(points, faces, loopsPerFace, loopSizes, indices);

    // These two run on across the faces and are not reset, because loopSizes and indices are flat
    // arrays covering every face in turn.
    size_t loop = 0, vertex = 0;
    for (size_t f = 0; f < faces; ++f) {
        const size_t loops = loopsPerFace ? static_cast<size_t>(loopsPerFace[f]) : 1;
        facePoints_.clear();
        faceSizes_.clear();
        faceNormals_.clear();
        Vec3 sum;
        for (size_t l = 0; l < loops; ++l, ++loop) {
            const size_t n = static_cast<size_t>(loopSizes[loop]);
            for (size_t k = 0; k < n; ++k, ++vertex) {
                const size_t i = indices ? static_cast<size_t>(indices[vertex]) : vertex;
                const float *p = points.data + i * stride;
                facePoints_.push_back({p[0], p[1], p[2], stride == 4 ? p[3] : 1.0});
                if (normals) faceNormals_.push_back(normals[i]);
                // Vertices of later loops, the holes, add no colour: the sum is divided below by
                // the size of the first loop alone.
                if (perPoint && l == 0) sum = sum + Vec3{cs[3 * i], cs[3 * i + 1], cs[3 * i + 2]};
            }
            faceSizes_.push_back(static_cast<uint32_t>(n));
        }
        if (perFace) surface.colour = {cs[3 * f], cs[3 * f + 1], cs[3 * f + 2]};
        // The renderer takes one colour per face, so point colours are averaged: reds of 0, 0.5
        // and 1 on a triangle give 0.5. An empty first loop would divide by zero and keeps the
        // earlier colour.
        if (perPoint && loops > 0 && faceSizes_[0] > 0) surface.colour = sum * (1.0 / faceSizes_[0]);
        // Charged before drawing, so the face that passes the cap throws CapReached and is not
        // drawn.
        budget_.charge(Work::Vertices, facePoints_.size());
        renderer_->drawFace(facePoints_.data(), faceSizes_.data(), faceSizes_.size(), surface, lights,
                            normals ? faceNormals_.data() : nullptr);
    }
}

// The quadrilaterals between neighbouring points of an nu by nv grid, u
// running fastest.
void Previewer::drawGrid(const Points &points, size_t nu, size_t nv, bool uPeriodic, bool vPeriodic) {
    // A wrapping direction has one more quad, from the last point back to the first: 4 points give
    // 4 quads instead of 3. With 2 points that quad would cover the first one again, so it is left
    // out. Both counts must be at least 1, since nu - 1 is unsigned.
    const size_t uQuads = uPeriodic && nu > 2 ? nu : nu - 1;
    const size_t vQuads = vPeriodic && nv > 2 ? nv : nv - 1;
    gridIndices_.clear();
    for (size_t v = 0; v < vQuads; ++v) {
        const size_t v1 = (v + 1) % nv;
        for (size_t u = 0; u < uQuads; ++u) {
            const size_t u1 = (u + 1) % nu;
            // The corners go round the quad, not row by row, or its outline would cross itself.
            // With nu = 3 the first quad is 0, 1, 4, 3.
            gridIndices_.push_back(static_cast<int32_t>(v * nu + u));
            gridIndices_.push_back(static_cast<int32_t>(v * nu + u1));
            gridIndices_.push_back(static_cast<int32_t>(v1 * nu + u1));
            gridIndices_.push_back(static_cast<int32_t>(v1 * nu + u));
        }
    }
    gridSizes_.assign(gridIndices_.size() / 4, 4);
    drawFaces(points, gridSizes_.size(), nullptr, gridSizes_.data(), gridIndices_.data());
}

void Previewer::polygon(const RibRequest &r, RibFixedArguments &a) {
    Points points;
    if (!inWorld(r) || !readPoints(r, a.parameters(), points)) return;
    // The count is handed on as an int32_t loop size, so a larger one has to be turned away before
    // the cast.
    if (points.count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        problem(r, "too many vertices; skipped");
        return;
    }
    const int32_t n = static_cast<int32_t>(points.count);
    drawFaces(points, 1, nullptr, &n, nullptr);
}

void Previewer::generalPolygon(const RibRequest &r, RibFixedArguments &a) {
    Points points;
    size_t total;
    const RibSpan<int32_t> loops = a.integers();
    if (!inWorld(r) || !sumCounts(r, loops, "vertices", total) || !readPoints(r, a.parameters(), points)) return;
    // Spare points are allowed and ignored, missing ones are not: loops of 4 and 3 vertices need
    // at least 7 points, because drawFaces() numbers them in order without a bounds test.
    if (points.count < total) {
        problem(r, "the loops have " + std::to_string(total) + " vertices, there are " +
                       std::to_string(points.count) + " points; skipped");
        return;
    }
    const int32_t loopCount = static_cast<int32_t>(loops.size());
    drawFaces(points, 1, &loopCount, loops.data(), nullptr);
}

void Previewer::pointsPolygons(const RibRequest &r, RibFixedArguments &a) {
    Points points;
    size_t total;
    const RibSpan<int32_t> sizes = a.integers(), indices = a.integers();
    // The order matters: sumCounts() yields the total and readPoints() the point count that
    // checkIndices() needs. drawFaces() uses the indices to address the points directly, so it
    // must not be reached before they pass.
    if (!inWorld(r) || !sumCounts(r, sizes, "vertices", total) || !readPoints(r, a.parameters(), points) ||
        !checkIndices(r, indices, total, points.count))
        return;
    drawFaces(points, sizes.size(), nullptr, sizes.data(), indices.data());
}

void Previewer::pointsGeneralPolygons(const RibRequest &r, RibFixedArguments &a) {
    Points points;
    size_t loopTotal, vertexTotal;
    const RibSpan<int32_t> loops = a.integers(), sizes = a.integers(), indices = a.integers();
    if (!inWorld(r) || !sumCounts(r, loops, "loops", loopTotal)) return;
    if (sizes.size() < loopTotal) {
        problem(r, "the polygons have " + std::to_string(loopTotal) + " loops, there are " +
                       std::to_string(sizes.size()) + " vertex counts; skipped");
        return;
    }
    // Sizes beyond loopTotal are left out of the sum, as no polygon claims them. Loops of 2 and 1
    // with sizes 4, 3, 5 make 3 loops and need 12 indices.
    if (!sumCounts(r, RibSpan<int32_t>(sizes.data(), loopTotal), "vertices", vertexTotal) ||
        !readPoints(r, a.parameters(), points) || !checkIndices(r, indices, vertexTotal, points.count))
        return;
    drawFaces(points, loops.size(), loops.data(), sizes.data(), indices.data());
}

// The nu by nv points of the parameter list from `first` as a grid.
void Previewer::drawMesh(const RibRequest &r, size_t first, int32_t nu, int32_t nv, bool uPeriodic, bool vPeriodic) {
    Points points;
    if (readMeshPoints(r, first, nu, nv, points))
        drawGrid(points, static_cast<size_t>(nu), static_cast<size_t>(nv), uPeriodic, vPeriodic);
}

// A surface of revolution: `point(theta, v)` with theta in radians from 0 to
// thetaMax and v from 0 to 1, cut into vSteps rings. The arguments are finite.
template <typename SurfacePoint>
void Previewer::drawQuadric(const RibRequest &r, size_t first, double thetaMax, size_t vSteps, SurfacePoint point) {
    // The sign survives the clamp, so a negative angle sweeps the other way round; anything beyond
    // a full turn is cut to one.
    thetaMax = std::clamp(thetaMax, -360.0, 360.0);
    if (thetaMax == 0) return;
    // A full turn gets 64 steps, 90 degrees get 16, and 1 degree is rounded up to a single step.
    const size_t uSteps = std::max<size_t>(1, static_cast<size_t>(std::ceil(64 * std::abs(thetaMax) / 360)));
    vSteps = std::clamp<size_t>(vSteps, 1, 64);
    quadricPoints_.clear();
    // Both ends are included, giving (uSteps + 1) * (vSteps + 1) points with the angle running
    // fastest, as drawGrid() expects. A full turn therefore repeats its first column at the seam,
    // which is why the grid is drawn as not periodic.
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
        const RibSpan<float> cs = r.floats(c);
        if (!cs.empty() && cs.size() % 3 == 0) {
            double sum[3] = {0, 0, 0};
            for (size_t k = 0; k < cs.size(); ++k) sum[k % 3] += cs[k];
            // There are cs.size() / 3 colours, so the mean is sum * 3 / size: four reds adding up
            // to 2 give 2 * 3 / 12 = 0.5.
            for (int k = 0; k < 3; ++k) colour[k] = static_cast<float>(sum[k] * 3 / cs.size());
            // The span points at `colour`, which is declared outside this block so that it still
            // exists when drawGrid() runs.
            points.colours = RibSpan<float>(colour, 3);
        }
    }
    drawGrid(points, uSteps + 1, vSteps + 1, false, false);
}

namespace {

// Rings for a sweep of `fraction` of a full turn: 32 a turn, 1 to 64.
size_t stepsFor(double fraction) {
    const double steps = std::ceil(std::abs(fraction) * 32);
    // Written as a negation so that NaN also ends here, along with 0. Together with the cap below,
    // this keeps the cast within range.
    if (!(steps >= 1)) return 1;
    return steps > 64 ? 64 : static_cast<size_t>(steps);
}

}  // namespace

void Previewer::sphere(const RibRequest &r, RibFixedArguments &a) {
    // number() hands out the fixed arguments in turn, so these declarations must keep the order of
    // the request.
    const double radius = a.number(), z0 = a.number(), z1 = a.number(), thetaMax = a.number();
    const double size = std::abs(radius);
    // Zero and NaN both stop here; the divisions by `size` below depend on it.
    if (!inWorld(r) || !(size > 0)) return;
    // The z limits may come in either order. Clamping them to the radius keeps the arguments of
    // asin() within -1 and 1.
    const double zLow = std::clamp(std::min(z0, z1), -size, size);
    const double zHigh = std::clamp(std::max(z0, z1), -size, size);
    const double phiLow = std::asin(zLow / size), phiHigh = std::asin(zHigh / size);
    // Rings are spaced evenly in latitude, and pole to pole counts as a whole sweep of 32. Radius
    // 2 with z from 0 to 1 runs from 0 to 30 degrees, a sixth of that, and gets 6 rings.
    drawQuadric(r, a.parameters(), thetaMax, stepsFor((phiHigh - phiLow) / M_PI), [&](double theta, double t) {
        const double phi = phiLow + t * (phiHigh - phiLow);
        return Vec3{radius * std::cos(phi) * std::cos(theta), radius * std::cos(phi) * std::sin(theta),
                    size * std::sin(phi)};
    });
}

void Previewer::cylinder(const RibRequest &r, RibFixedArguments &a) {
    const double radius = a.number(), zMin = a.number(), zMax = a.number(), thetaMax = a.number();
    if (!inWorld(r)) return;
    // The side is straight along its height, so one ring is exact.
    drawQuadric(r, a.parameters(), thetaMax, 1, [&](double theta, double t) {
        return Vec3{radius * std::cos(theta), radius * std::sin(theta), zMin + t * (zMax - zMin)};
    });
}

void Previewer::cone(const RibRequest &r, RibFixedArguments &a) {
    const double height = a.number(), radius = a.number(), thetaMax = a.number();
    if (!inWorld(r)) return;
    // The radius shrinks linearly to 0 at t = 1, so the last row of points falls together at the
    // apex and one ring is enough.
    drawQuadric(r, a.parameters(), thetaMax, 1, [&](double theta, double t) {
        return Vec3{radius * (1 - t) * std::cos(theta), radius * (1 - t) * std::sin(theta), t * height};
    });
}

void Previewer::disk(const RibRequest &r, RibFixedArguments &a) {
    const double height = a.number(), radius = a.number(), thetaMax = a.number();
    if (!inWorld(r)) return;
    drawQuadric(r, a.parameters(), thetaMax, 1, [&](double theta, double t) {
        return Vec3{radius * (1 - t) * std::cos(theta), radius * (1 - t) * std::sin(theta), height};
    });
}

void Previewer::paraboloid(const RibRequest &r, RibFixedArguments &a) {
    const double rMax = a.number(), zMin = a.number(), zMax = a.number(), thetaMax = a.number();
    if (!inWorld(r)) return;
    drawQuadric(r, a.parameters(), thetaMax, 16, [&](double theta, double t) {
        const double z = zMin + t * (zMax - zMin);
        // The radius grows with the square root of z and reaches rMax at zMax: with rMax 2 and
        // zMax 4, z = 1 gives 1. A z of the opposite sign to zMax, or a zMax of 0, gives radius 0
        // instead of NaN.
        const double radius = zMax != 0 ? rMax * std::sqrt(std::max(0.0, z / zMax)) : 0;
        return Vec3{radius * std::cos(theta), radius * std::sin(theta), z};
    });
}

void Previewer::hyperboloid(const RibRequest &r, RibFixedArguments &a) {
    Vec3 ends[2];
    for (Vec3 &end : ends) {
        const double x = a.number(), y = a.number(), z = a.number();
        end = {x, y, z};
    }
    const double thetaMax = a.number();
    if (!inWorld(r)) return;
    // The segment between the two end points is turned about the z axis. It is straight, so one
    // ring follows it exactly even though the surface it sweeps is curved.
    drawQuadric(r, a.parameters(), thetaMax, 1, [&](double theta, double t) {
        const Vec3 p = ends[0] + (ends[1] - ends[0]) * t;
        const double c = std::cos(theta), s = std::sin(theta);
        return Vec3{p.x * c - p.y * s, p.x * s + p.y * c, p.z};
    });
}

void Previewer::torus(const RibRequest &r, RibFixedArguments &a) {
    const double major = a.number(), minor = a.number();
    const double phiLow = a.number() * M_PI / 180, phiHigh = a.number() * M_PI / 180;
    const double thetaMax = a.number();
    if (!inWorld(r)) return;
    // Here the fraction is of a full circle, so a tube section of 90 degrees gets 8 rings.
    drawQuadric(r, a.parameters(), thetaMax, stepsFor((phiHigh - phiLow) / (2 * M_PI)), [&](double theta, double t) {
        const double phi = phiLow + t * (phiHigh - phiLow);
        const double ring = major + minor * std::cos(phi);
        return Vec3{ring * std::cos(theta), ring * std::sin(theta), minor * std::sin(phi)};
    });
}

}  // namespace quill::previa
