#include "previewer.h"

namespace quill::previa {

// Each face adds its normal, as long as twice its area, to the normals of
// its points, so that large faces weigh more.
const Vec3 *Previewer::smoothNormals(const Points &points, size_t faces, const int32_t *loopsPerFace,
                                     const int32_t *loopSizes, const int32_t *indices) {
    const Surface &surface = attributes_.surface;
    if (!surface.smooth || surface.constant) return nullptr;
    pointNormals_.assign(points.count, Vec3());
    if (!points.normals.empty()) {
        const float *n = points.normals.data();
        for (size_t i = 0; i < points.count; ++i) pointNormals_[i] = {n[3 * i], n[3 * i + 1], n[3 * i + 2]};
        return pointNormals_.data();
    }
    budget_.charge(Work::Vertices, points.count);
    const auto pointAt = [&](size_t i) {
        const float *p = points.data + i * points.stride;
        const double w = points.stride == 4 && p[3] != 0 ? p[3] : 1;
        return Vec3{p[0] / w, p[1] / w, p[2] / w};
    };
    size_t loop = 0, vertex = 0;
    for (size_t f = 0; f < faces; ++f) {
        const size_t loops = loopsPerFace ? static_cast<size_t>(loopsPerFace[f]) : 1;
        // The outline's normal goes to the points of the holes too.
        Vec3 normal;
        for (size_t l = 0; l < loops; ++l, ++loop) {
            const size_t n = static_cast<size_t>(loopSizes[loop]);
            const auto index = [&](size_t k) { return indices ? static_cast<size_t>(indices[vertex + k]) : vertex + k; };
            if (l == 0) normal = loopNormal(n, [&](size_t k) { return pointAt(index(k)); });
            for (size_t k = 0; k < n; ++k) pointNormals_[index(k)] = pointNormals_[index(k)] + normal;
            vertex += n;
        }
    }
    return pointNormals_.data();
}

}  // namespace quill::previa
