/*
 * Plain values with component-wise arithmetic, passed by copy. Equality is exact, with no
 * tolerance for rounding.
 */
#pragma once
// Small value types shared by the engine and the game: vectors and colours.
#include <cmath>
#include <cstdint>

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    // Leaving z out puts the point at depth 0.
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    bool operator==(const Vec3&) const = default;
};

/// Moves `current` towards `target` by at most `maxDelta`, never overshooting.
inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float dist = d.Magnitude();
    // Returns the target itself, so callers can test arrival with ==. From 0 to 10 in steps of 4
    // the results are 4, 8, 10. The zero test prevents a division by zero when maxDelta is
    // negative.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d * (maxDelta / dist);
}

/// Linear interpolation with the factor clamped to [0, 1].
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    // At t = 1 rounding may leave the result slightly off b.
    return a + (b - a) * t;
}

struct Color {
    // The default is opaque white.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    /// From 0xRRGGBB.
    static constexpr Color Hex(uint32_t rgb, float a = 1) {
        // 0xFF8000 gives r = 1, g = 128/255 (about 0.5), b = 0. Bits above the low 24 are ignored;
        // alpha comes only from the argument.
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
    }
    bool operator==(const Color&) const = default;
};
