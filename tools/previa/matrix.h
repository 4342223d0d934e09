#pragma once
// Points are row vectors: a point p goes to p * M, and a transformation
// concatenated onto M acts on points before M does (the new one is M' = T * M).

#include <cmath>
#include <cstddef>

namespace quill::previa {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) {
    const double l = length(a);
    return l > 0 ? a * (1 / l) : a;
}

struct Vec4 {
    double x = 0, y = 0, z = 0, w = 1;
};

// The Newell normal of a loop of n points, as long as twice its area, so that
// large faces weigh more where normals are summed; position(k) is point k.
template <typename Position>
Vec3 loopNormal(size_t n, Position position) {
    Vec3 normal;
    for (size_t k = 0; k < n; ++k) {
        const Vec3 a = position(k), b = position(k + 1 < n ? k + 1 : 0);
        normal = normal + Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    return normal;
}

// A homogeneous point as a position; one at infinity keeps its direction.
inline Vec3 position(const Vec4 &p) {
    const double w = p.w != 0 ? p.w : 1;
    return {p.x / w, p.y / w, p.z / w};
}

struct Matrix {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix fromRows(const float *values) {
        Matrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[i][j] = values[4 * i + j];
        return r;
    }
};

inline Matrix operator*(const Matrix &a, const Matrix &b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

inline Vec4 transform(const Vec4 &p, const Matrix &t) {
    const auto &m = t.m;
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + p.w * m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + p.w * m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + p.w * m[3][2],
            p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + p.w * m[3][3]};
}

inline Vec3 transformPoint(Vec3 p, const Matrix &t) {
    const Vec4 q = transform({p.x, p.y, p.z, 1}, t);
    const double w = q.w != 0 ? q.w : 1;
    return {q.x / w, q.y / w, q.z / w};
}

inline Matrix translation(double x, double y, double z) {
    Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

inline Matrix scaling(double x, double y, double z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// Rotate 90 about z takes the x axis to the y axis.
inline Matrix rotation(double degrees, Vec3 axis) {
    Matrix r;
    const double l = length(axis);
    if (l == 0) return r;
    const Vec3 a = axis * (1 / l);
    const double rad = degrees * M_PI / 180, c = std::cos(rad), s = std::sin(rad), t = 1 - c;
    r.m[0][0] = a.x * a.x * t + c;
    r.m[0][1] = a.x * a.y * t + a.z * s;
    r.m[0][2] = a.x * a.z * t - a.y * s;
    r.m[1][0] = a.x * a.y * t - a.z * s;
    r.m[1][1] = a.y * a.y * t + c;
    r.m[1][2] = a.y * a.z * t + a.x * s;
    r.m[2][0] = a.x * a.z * t + a.y * s;
    r.m[2][1] = a.y * a.z * t - a.x * s;
    r.m[2][2] = a.z * a.z * t + c;
    return r;
}

// Divides x and y by z; z' = 1 - 1/z keeps the order of depths.
inline Matrix perspectiveMatrix(double fovDegrees) {
    const double t = std::tan(fovDegrees * M_PI / 360);
    Matrix r;
    r.m[0][0] = 1 / t;
    r.m[1][1] = 1 / t;
    r.m[2][3] = 1;
    r.m[3][2] = -1;
    r.m[3][3] = 0;
    return r;
}

}  // namespace quill::previa
