#pragma once

// 4x4 matrices in the row-vector convention of the device: a point is transformed as
// p' = p * M, and M1 * M2 applies M1 first.

namespace platform {

struct Vector3 {
  float x, y, z;
};

struct Matrix {
  float m[4][4];
};

Matrix Identity();
// Left-handed view looking from eye to at.
Matrix LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
// Left-handed perspective; depth maps near..far to 0..1.
Matrix PerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ);
Matrix Translation(float x, float y, float z);
Matrix Scaling(float x, float y, float z);
// Turns +x towards +y by angle radians.
Matrix RotationZ(float angle);
Matrix Multiply(const Matrix& a, const Matrix& b);

// The device's clip space (y up, depth 0..1, pixel centres at whole numbers) to the
// clip space of GL drawing into a target of this size whose first row is the top
// one: depth becomes -1..1, y turns down, and everything moves by half a pixel
// so that GL's centres at n + 0.5 sample where the device's at n would.
Matrix DeviceClipToGl(int targetWidth, int targetHeight);

}  // namespace platform
