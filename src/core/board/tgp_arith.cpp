// High-level geometry functions: arithmetic, the accumulator, angles of
// vectors, sines and cosines, and distances.
#include "torvik.h"

#include <cmath>
#include <numbers>

namespace {

// v × an exact sine or cosine: 0, 1 and −1 give 0 × v, v and −v.
float times(float v, float c) {
    // 0.0f × v gives −0 for negative v and NaN for infinite or NaN v.
    if (c == 0.0f) return 0.0f * v;
    if (c == 1.0f) return v;
    if (c == -1.0f) return -v;
    return v * c;
}

// The 16-bit angle of (x, y), sign-extended. A NaN that reaches atan2 gives
// angle 0 rather than an undefined conversion.
uint32_t angle_of(float x, float y) {
    // A full turn is 65536 units. A zero y gives 0, or the half turn −32768 when x is negative or
    // NaN. A zero x gives a quarter turn, negative when y is negative or NaN.
    if (y == 0.0f) return x >= 0.0f ? 0u : 0xFFFF8000u;
    if (x == 0.0f) return (y < 0.0f || std::isnan(y)) ? 0xFFFFC000u : 0x4000u;
    // For example (1, 1): atan2 gives π/4, which is 8192 = 0x2000.
    const double q = std::atan2(double(y), double(x)) * 32768.0 / std::numbers::pi;
    if (std::isnan(q)) return 0;
    // The value is truncated toward zero and kept to 16 bits, then sign-extended. A result of
    // exactly 32768 wraps to 0xFFFF8000.
    return uint32_t(int32_t(int16_t(uint16_t(int32_t(q)))));
}

}  // namespace

void torvik::tgp_add() {
    // The first popped word is a, so subtraction and division put the first parameter on the left.
    const float a = tgp_pop_float(), b = tgp_pop_float();
    tgp_push_float(a + b);
}

void torvik::tgp_sub() {
    const float a = tgp_pop_float(), b = tgp_pop_float();
    tgp_push_float(a - b);
}

void torvik::tgp_mul() {
    const float a = tgp_pop_float(), b = tgp_pop_float();
    tgp_push_float(a * b);
}

// a times the rounded reciprocal, not a / b.
void torvik::tgp_div() {
    const float a = tgp_pop_float(), b = tgp_pop_float();
    // A zero divisor of either sign gives 0 rather than an infinity or NaN.
    if (b == 0.0f) return tgp_push_float(0.0f);
    const float r = 1.0f / b;
    tgp_push_float(a * r);
}

void torvik::tgp_angle_of() {
    // x is the first parameter and y the second.
    const float x = tgp_pop_float(), y = tgp_pop_float();
    tgp_push(angle_of(x, y));
}

void torvik::tgp_angle_of_delta() {
    const float x1 = tgp_pop_float(), y1 = tgp_pop_float(), x2 = tgp_pop_float(), y2 = tgp_pop_float();
    tgp_push(angle_of(x1 - x2, y1 - y2));
}

void torvik::tgp_sin() { tgp_push_float(tgp_angle_sin(tgp_pop())); }

void torvik::tgp_cos() { tgp_push_float(tgp_angle_cos(tgp_pop())); }

void torvik::tgp_mul_sin() {
    const uint32_t a = tgp_pop();
    const float v = tgp_pop_float();
    tgp_push_float(times(v, tgp_angle_sin(a)));
}

void torvik::tgp_mul_cos() {
    const uint32_t a = tgp_pop();
    const float v = tgp_pop_float();
    tgp_push_float(times(v, tgp_angle_cos(a)));
}

void torvik::tgp_distance3() {
    float p[6];
    // Words 0–2 are one point and words 3–5 the other.
    for (float& v : p) v = tgp_pop_float();
    const float dx = p[0] - p[3], dy = p[1] - p[4], dz = p[2] - p[5];
    tgp_push_float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void torvik::tgp_acc_set() { tgp_acc = tgp_pop_float(); }
void torvik::tgp_acc_get() { tgp_push_float(tgp_acc); }
void torvik::tgp_acc_add() { tgp_acc = tgp_acc + tgp_pop_float(); }
void torvik::tgp_acc_sub() { tgp_acc = tgp_acc - tgp_pop_float(); }
void torvik::tgp_acc_mul() { tgp_acc = tgp_acc * tgp_pop_float(); }
void torvik::tgp_acc_div() { tgp_acc = tgp_acc / tgp_pop_float(); }

void torvik::tgp_sqrt() { tgp_push_float(std::sqrt(tgp_pop_float())); }

void torvik::tgp_distance2() {
    const float x1 = tgp_pop_float(), z1 = tgp_pop_float(), x2 = tgp_pop_float(), z2 = tgp_pop_float();
    const float dz = z2 - z1, dx = x2 - x1;
    tgp_push_float(std::sqrt(dz * dz + dx * dx));
}

// Pops angle, r, a and b, then pushes four words: r·sin, r·cos, r·sin + a and r·cos + b. Angle
// 0x4000 with r 2 and a 5 gives 2, 0, 7, b.
void torvik::tgp_polar_offset() {
    const uint32_t angle = tgp_pop();
    const float r = tgp_pop_float(), a = tgp_pop_float(), b = tgp_pop_float();
    const float rs = times(r, tgp_angle_sin(angle)), rc = times(r, tgp_angle_cos(angle));
    tgp_push_float(rs);
    tgp_push_float(rc);
    tgp_push_float(rs + a);
    tgp_push_float(rc + b);
}

// Two points moving in straight lines from time 0 to 1: the distance at the
// moment in [0, 1] where they are closest.
void torvik::tgp_closest_approach() {
    float p0[3], p1[3], v[3];
    for (int axis = 0; axis < 3; axis++) {
        // Per axis x, y, z: point A at times 0 and 1, then point B at times 0 and 1. p0 and p1 are
        // A − B at those times, and v is their change.
        const float a0 = tgp_pop_float(), a1 = tgp_pop_float(), b0 = tgp_pop_float(), b1 = tgp_pop_float();
        p0[axis] = a0 - b0;
        p1[axis] = a1 - b1;
        v[axis] = (a1 - a0) - (b1 - b0);
    }
    const float f = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    float o = 0.0f;
    // The time that minimises |p0 + v·t| is −(v·p0) / |v|², clamped to [0, 1]. Nearly equal motion
    // (|v|² < 0.001) uses time 0.
    if (!(f < 0.001f)) {
        o = -(v[0] * p0[0] + v[1] * p0[1] + v[2] * p0[2]) / f;
        if (o < 0.0f) o = 0.0f;
        else if (o > 1.0f) o = 1.0f;
    }
    float d[3];
    // The same as p0 + (p1 − p0)·o, written as a blend of the two ends.
    for (int axis = 0; axis < 3; axis++) d[axis] = p1[axis] * o + p0[axis] * (1.0f - o);
    tgp_push_float(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
}
