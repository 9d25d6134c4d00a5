// Double-precision reference computations for checking the single-precision
// math unit independently of its own code.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace ref
{
using M4 = std::array<std::array<double, 4>, 4>;

inline M4 Identity()
{
    M4 m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
    return m;
}

inline M4 Mul(const M4& a, const M4& b)
{
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Gauss-Jordan elimination with partial pivoting; false when singular.
inline bool Inverse(M4 a, M4& inv)
{
    inv = Identity();
    for (int c = 0; c < 4; ++c)
    {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (std::fabs(a[p][c]) < 1e-300) return false;
        std::swap(a[p], a[c]);
        std::swap(inv[p], inv[c]);
        double d = a[c][c];
        for (int j = 0; j < 4; ++j) { a[c][j] /= d; inv[c][j] /= d; }
        for (int r = 0; r < 4; ++r)
        {
            if (r == c) continue;
            double f = a[r][c];
            for (int j = 0; j < 4; ++j) { a[r][j] -= f * a[c][j]; inv[r][j] -= f * inv[c][j]; }
        }
    }
    return true;
}

// Row-form rotation about a unit axis: p' = p·R (Rodrigues, transposed for
// row vectors).
inline M4 Rotation(double x, double y, double z, double t)
{
    double c = std::cos(t), s = std::sin(t), k = 1.0 - c;
    M4 m = Identity();
    m[0][0] = c + x * x * k; m[0][1] = x * y * k + z * s; m[0][2] = x * z * k - y * s;
    m[1][0] = x * y * k - z * s; m[1][1] = c + y * y * k; m[1][2] = y * z * k + x * s;
    m[2][0] = x * z * k + y * s; m[2][1] = y * z * k - x * s; m[2][2] = c + z * z * k;
    return m;
}

// A small deterministic generator for test data.
struct Lcg
{
    uint32_t s = 12345u;
    double Next(double lo, double hi)
    {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * (s >> 8) / double(1u << 24);
    }
};
} // namespace ref
