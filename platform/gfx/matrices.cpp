/*
 * Builds the 4x4 matrices the device's transforms take, in the row-vector layout of matrices.h, so
 * translation sits in the last row. The small vector helpers serve LookAtLH only.
 */
#include "platform/gfx/matrices.h"

#include <cmath>

namespace platform {
namespace {

Vector3 Subtract(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 Normalise(const Vector3& v) {
  const float length = std::sqrt(Dot(v, v));
  // A zero vector, which comes from eye equal to at or from up parallel to the view direction, is
  // returned unchanged rather than divided by zero into NaNs.
  if (length == 0.0f) {
    return v;
  }
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Matrix Identity() { return Scaling(1.0f, 1.0f, 1.0f); }

Matrix LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  const Vector3 zAxis = Normalise(Subtract(at, eye));
  const Vector3 xAxis = Normalise(Cross(up, zAxis));
  const Vector3 yAxis = Cross(zAxis, xAxis);
  return {{{xAxis.x, yAxis.x, zAxis.x, 0.0f},
           {xAxis.y, yAxis.y, zAxis.y, 0.0f},
           {xAxis.z, yAxis.z, zAxis.z, 0.0f},
           {-Dot(xAxis, eye), -Dot(yAxis, eye), -Dot(zAxis, eye), 1.0f}}};
}

Matrix PerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  const float xScale = yScale / aspect;
  // This gives z' = z * depth - near * depth and w' = z. For example, near 1 and far 101 give
  // depth 1.01, so z = 1 maps to 0 and z = 101 maps to 101 / 101 = 1 after the divide by w.
  const float depth = farZ / (farZ - nearZ);
  return {{{xScale, 0.0f, 0.0f, 0.0f},
           {0.0f, yScale, 0.0f, 0.0f},
           {0.0f, 0.0f, depth, 1.0f},
           {0.0f, 0.0f, -nearZ * depth, 0.0f}}};
}

Matrix Translation(float x, float y, float z) {
  return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {x, y, z, 1.0f}}};
}

Matrix Scaling(float x, float y, float z) {
  return {{{x, 0.0f, 0.0f, 0.0f}, {0.0f, y, 0.0f, 0.0f}, {0.0f, 0.0f, z, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

Matrix RotationZ(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // With row vectors, (1, 0, 0) times this matrix gives (c, s, 0), so an angle of pi/2 takes +x to
  // +y.
  return {{{c, s, 0.0f, 0.0f}, {-s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix product{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        sum += a.m[row][k] * b.m[k][column];
      }
      product.m[row][column] = sum;
    }
  }
  return product;
}

Matrix DeviceClipToGl(int targetWidth, int targetHeight) {
  // x' = x + w / width, y' = -y + w / height, z' = 2z - w.
  return {{{1.0f, 0.0f, 0.0f, 0.0f},
           {0.0f, -1.0f, 0.0f, 0.0f},
           {0.0f, 0.0f, 2.0f, 0.0f},
           {1.0f / static_cast<float>(targetWidth), 1.0f / static_cast<float>(targetHeight), -1.0f, 1.0f}}};
}

}  // namespace platform
