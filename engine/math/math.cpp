// The smoothing operations and rotation helpers.
#include "engine/math/math.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace quill {

// Stateless scalar, vector and quaternion helpers; smoothing keeps its memory in the velocity the
// caller passes back in. Public angles are in degrees and turn into radians only around
// trigonometric and glm calls. The angle helpers rest on DeltaAngle, which finds the short way
// round through Repeat, then hand over to their linear counterparts. The rotation builders that
// take directions test Normalized for an exact zero vector and answer identity when no direction
// is left.
int RoundToInt(float v) { return int(std::nearbyint(v)); }  // default rounding mode: halves to even
int FloorToInt(float v) { return int(std::floor(v)); }
int CeilToInt(float v) { return int(std::ceil(v)); }

// The tolerance is a millionth of the larger operand, about 0.001 at 1000, with a floor near
// 9.5e-7 so that comparisons around zero still work.
bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-07f * 8);
}

// Floor rather than truncation brings negatives up: Repeat(-30, 360) takes -1 whole turns and
// gives 330. The clamp bounds rounding error; length must be positive.
float Repeat(float v, float length) {
    return Clamp(v - std::floor(v / length) * length, 0.0f, length);
}

// Folds a double-length cycle about its middle: PingPong(5, 3) wraps 5 within 6, then 3 - |5 - 3|
// gives 1.
float PingPong(float v, float length) {
    v = Repeat(v, length * 2);
    return length - std::fabs(v - length);
}

// Returning target itself once in reach prevents overshoot and lets callers compare for arrival. A
// negative maxDelta moves away from target.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// From 10 to 350 the wrapped difference is 340, above 180, so the answer is -20. Exactly half a
// turn stays +180.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// The result isn't wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

// Within reach it returns target as given; otherwise the step continues from current unwrapped, so
// 358 towards 10 by 5 gives 363.
float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    // Keeps omega finite when smoothTime is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A rational approximation of e^-x, which stays between 0 and 1 for any non-negative time
    // step. At x = 1 it gives 0.3683 against 0.3679.
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float original = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limiting the distance that drives the spring is what limits speed; with the default infinite
    // maxSpeed nothing is cut.
    float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    // From 0 to 10 at rest, with smoothTime 1 and deltaTime 0.5, change and temp are both -10,
    // giving 10 - 20 * 0.3683 = 2.63 and a velocity of 7.37.
    float result = target + (change + temp) * exp;
    // Never overshoot the original target.
    if ((original - current > 0.0f) == (result > original)) {
        result = original;
        // Result equals original here, so velocity drops to 0; the test avoids 0 / 0 on a zero
        // time step.
        velocity = deltaTime > 0 ? (result - original) / deltaTime : 0.0f;
    }
    return result;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
    // Replaces target by its equivalent nearest to current: 350 towards 10 aims at 370, so results
    // can pass 360.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

Vector3 Normalized(const Vector3& v) {
    const float m = glm::length(v);
    return m > 1e-5f ? v / m : Vector3(0);
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    const Vector3 d = target - current;
    const float m = glm::length(d);
    // The zero-length test matters for a negative maxDistance, where coincident points would
    // otherwise divide by zero.
    if (m <= maxDistance || m == 0.0f) return target;
    return current + d / m * maxDistance;
}

Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    const Vector3 original = target;
    // Limits the vector's length, not each component, so the speed cap is equal in every
    // direction.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    const Vector3 t = current - change;
    const Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    Vector3 result = t + (change + temp) * exp;
    // A positive dot product means the result lies beyond the target along the direction of
    // travel.
    if (glm::dot(original - current, result - original) > 0) {
        result = original;
        velocity = deltaTime > 0 ? (result - original) / deltaTime : Vector3(0);
    }
    return result;
}

float Angle(const Vector3& from, const Vector3& to) {
    const float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN.
    const float d = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * kRad2Deg;
}

// Forward to right about up is +90, since their cross product is up. A zero dot product counts as
// positive.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    const float unsignedAngle = Angle(from, to);
    return unsignedAngle * Sign(glm::dot(axis, glm::cross(from, to)));
}

// Dividing by the squared length lets onNormal have any length. A near-zero one yields zero, which
// makes ProjectOnPlane return v unchanged.
Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    const float sq = glm::dot(onNormal, onNormal);
    if (sq < 1e-12f) return Vector3(0);
    return onNormal * (glm::dot(v, onNormal) / sq);
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) { return v - Project(v, normal); }

// The normal must be unit length: (1, -1, 0) off an up normal becomes (1, 1, 0).
Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
    return direction - 2.0f * glm::dot(normal, direction) * normal;
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    const float sq = glm::dot(v, v);
    if (sq > maxLength * maxLength && sq > 0) return v / std::sqrt(sq) * maxLength;
    return v;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = Normalized(axis);
    if (n == Vector3(0)) return QuatIdentity();
    return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quaternion Euler(float x, float y, float z) {
    // Quaternion products apply the rightmost factor first, hence z, x, y; EulerAngles relies on
    // this order.
    return AngleAxis(y, vec3::up) * AngleAxis(x, vec3::right) * AngleAxis(z, vec3::forward);
}

namespace {
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which must read as 0.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

Vector3 EulerAngles(const Quaternion& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row]. R = Ry * Rx * Rz.
    const float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1];
    // This element is -sin(x); the clamp keeps asin defined after rounding.
    const float sx = Clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // Near the poles cos(x) vanishes and both atan2 calls would work on noise, so only the
    // combined turn is recoverable.
    if (std::fabs(sx) < 0.9999995f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = Normalized(forward);
    if (f == Vector3(0)) return QuatIdentity();
    Vector3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Forward is parallel to up: pick any perpendicular right.
        r = glm::cross(std::fabs(f.y) < 0.99f ? vec3::up : vec3::forward, f);
    }
    // Up need not be perpendicular to forward, so the cross product can be shorter than 1.
    // Crossing two unit perpendiculars then gives u at unit length.
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = Normalized(from), b = Normalized(to);
    if (a == Vector3(0) || b == Vector3(0)) return QuatIdentity();
    const float d = glm::dot(a, b);
    if (d > 0.999999f) return QuatIdentity();
    if (d < -0.999999f) {
        // Opposite vectors have no unique axis, so any perpendicular serves; the second choice
        // covers a lying along right.
        Vector3 axis = glm::cross(vec3::right, a);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(vec3::up, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    return glm::normalize(glm::angleAxis(std::acos(d), glm::normalize(glm::cross(a, b))));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    // q and -q are the same rotation; flipping the sign blends along the shorter arc.
    Quaternion bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(Quaternion(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                                     a.z + (bb.z - a.z) * t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Rotations closer than about 0.16 degrees read as 0, which makes RotateTowards finish on its
    // target.
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // The allowed share of the arc: 30 degrees of a 90 degree gap gives a factor of 1/3.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }

std::string FormatNumber(float v) {
    // Minus zero compares equal to 0, so its sign is dropped here.
    if (v == 0) return "0";
    char buf[64];
    const float magnitude = std::fabs(v);
    const bool plain = magnitude >= 1e-4f && magnitude < 1e15f;
    auto res = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                     : std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminator, so the length comes from res.ptr.
    return std::string(buf, res.ptr);
}

}  // namespace quill
