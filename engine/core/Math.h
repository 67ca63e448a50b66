// Plain value types shared by the engine and the app: vectors, quaternions and colours of
// 32-bit floats, with the few operations the engine needs.
#pragma once

#include <cmath>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;
  friend bool operator==(const Vector2&, const Vector2&) = default;
  Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vector3&, const Vector3&) = default;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const Quaternion&, const Quaternion&) = default;

  static Quaternion identity() { return {0, 0, 0, 1}; }
  // A turn of `degrees` about the z axis (positive = counter-clockwise seen from the viewer).
  static Quaternion AngleZ(float degrees) {
    const float half = degrees * 0.5f * 3.14159265358979f / 180.0f;
    return {0, 0, std::sin(half), std::cos(half)};
  }
  // Hamilton product: applying `o` first, then `*this`.
  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // The angle about z in degrees, for drawing a turn in the screen plane.
  float ZDegrees() const { return 2.0f * std::atan2(z, w) * 180.0f / 3.14159265358979f; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine
