/*
 * Checks the left-handed, row-vector matrix helpers against hand-worked numbers. Transform
 * multiplies the row (x, y, z, 1) by a matrix, and Project divides the result by w. ScreenCamera
 * composes a view, an optional offset and a 90-degree perspective so that a width-by-height screen
 * at z = 0 fills clip space. The tests cover the screen corners, offset directions,
 * PerspectiveFovLH entries, the order in which Multiply applies its operands, and the device-to-GL
 * conversion.
 */
#include "platform/gfx/matrices.h"

#include <gtest/gtest.h>

#include <array>
#include <numbers>

namespace platform {
namespace {

using Vector4 = std::array<float, 4>;

// Sums down each column, which treats p as the row vector (x, y, z, 1) times m, and leaves w
// undivided so callers can read depth or divide themselves.
Vector4 Transform(const Vector3& p, const Matrix& m) {
  Vector4 out{};
  for (int column = 0; column < 4; ++column) {
    out[column] = p.x * m.m[0][column] + p.y * m.m[1][column] + p.z * m.m[2][column] + m.m[3][column];
  }
  return out;
}

// Screen-plane point to normalised device x, y.
std::array<float, 2> Project(const Vector3& p, const Matrix& m) {
  const Vector4 clip = Transform(p, m);
  return {clip[0] / clip[3], clip[1] / clip[3]};
}

// The 2D camera: world x right, y down, the screen in the plane z = 0.
Matrix ScreenCamera(float width, float height, const Matrix& offset = Identity()) {
  // For 640 by 480 the eye stands 240 above the screen. A 90-degree vertical field then sees tan
  // 45° × 240 = 240 above and below, and 240 × 4/3 = 320 to each side, exactly half the screen
  // each way.
  const float distance = std::min(width, height) / 2.0f;
  const Matrix view = LookAtLH({width / 2, height / 2, distance}, {width / 2, height / 2, 0.0f}, {0.0f, -1.0f, 0.0f});
  const Matrix projection = PerspectiveFovLH(static_cast<float>(std::numbers::pi / 2), width / height, 1.0f, 1000.0f);
  // Multiply applies its left operand first, so offset acts in view space, after the camera and
  // before the projection.
  return Multiply(Multiply(view, offset), projection);
}

TEST(Matrices, ScreenCornersReachTheClipCorners) {
  const Matrix camera = ScreenCamera(640.0f, 480.0f);
  const struct {
    Vector3 point;
    float x, y;
  } cases[] = {{{0, 0, 0}, -1, 1}, {{640, 0, 0}, 1, 1}, {{0, 480, 0}, -1, -1}, {{640, 480, 0}, 1, -1},
               {{320, 240, 0}, 0, 0}};
  for (const auto& c : cases) {
    const auto ndc = Project(c.point, camera);
    EXPECT_NEAR(ndc[0], c.x, 1e-5f) << c.point.x << "," << c.point.y;
    EXPECT_NEAR(ndc[1], c.y, 1e-5f) << c.point.x << "," << c.point.y;
  }
  // The screen plane lies between the near and far planes.
  const Vector4 clip = Transform({320, 240, 0}, camera);
  EXPECT_GT(clip[2] / clip[3], 0.0f);
  EXPECT_LT(clip[2] / clip[3], 1.0f);
}

TEST(Matrices, CameraOffsetMovesRightUpAndAway) {
  const Vector3 corner{0, 0, 0};
  const auto still = Project(corner, ScreenCamera(640, 480));
  const auto right = Project(corner, ScreenCamera(640, 480, Translation(10, 0, 0)));
  const auto up = Project(corner, ScreenCamera(640, 480, Translation(0, 10, 0)));
  const auto away = Project(corner, ScreenCamera(640, 480, Translation(0, 0, 100)));
  // At depth 240 the visible half-extents are 320 and 240, so 10 to the right moves NDC x by
  // 10/320 and 10 up moves NDC y by 10/240.
  EXPECT_NEAR(right[0] - still[0], 10.0f / 320.0f, 1e-5f);
  EXPECT_NEAR(right[1], still[1], 1e-5f);
  EXPECT_NEAR(up[1] - still[1], 10.0f / 240.0f, 1e-5f);
  EXPECT_NEAR(up[0], still[0], 1e-5f);
  // Away by 100 at a distance of 240: the picture shrinks towards the centre.
  EXPECT_NEAR(away[0], -240.0f / 340.0f, 1e-5f);
  // The corner sits 320 left of and 240 above the view axis, now at depth 340: x = -320 / (340 ×
  // 4/3) = -240/340 and y = 240/340.
  EXPECT_NEAR(away[1], 240.0f / 340.0f, 1e-5f);
}

TEST(Matrices, PerspectiveFovMatchesHandComputedEntries) {
  const Matrix m = PerspectiveFovLH(static_cast<float>(std::numbers::pi / 2), 2.0f, 1.0f, 3.0f);
  // Cot 45° = 1 gives a y scale of 1 and an x scale of 1/2. far/(far - near) = 1.5 and -near ×
  // far/(far - near) = -1.5 set depth, and the 1 at [2][3] puts view z into w.
  const float expected[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.5f, 1}, {0, 0, -1.5f, 0}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-6f) << r << "," << c;
    }
  }
}

TEST(Matrices, ProductsApplyTheLeftMatrixFirst) {
  const Vector3 p{1, 0, 0};
  const auto check = [&](const Matrix& m, Vector3 want) {
    const Vector4 got = Transform(p, m);
    EXPECT_NEAR(got[0], want.x, 1e-5f);
    EXPECT_NEAR(got[1], want.y, 1e-5f);
    EXPECT_NEAR(got[2], want.z, 1e-5f);
    EXPECT_NEAR(got[3], 1.0f, 1e-6f);
  };
  check(Multiply(Translation(1, 0, 0), Scaling(3, 1, 1)), {6, 0, 0});
  check(Multiply(Scaling(3, 1, 1), Translation(1, 0, 0)), {4, 0, 0});
  // +x turns towards +y: clockwise on a screen whose y runs down.
  check(RotationZ(static_cast<float>(std::numbers::pi / 2)), {0, 1, 0});
  // Turning half a turn about (1, 1) takes (1, 0) through (0, -1) and (0, 1) to (1, 2).
  check(Multiply(Translation(-1, -1, 0), Multiply(RotationZ(static_cast<float>(std::numbers::pi)), Translation(1, 1, 0))),
        {1, 2, 0});
}

TEST(Matrices, DeviceClipToGlPutsDevicePixelCentresOnGlPixelCentres) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  const Matrix toGl = DeviceClipToGl(kWidth, kHeight);
  for (const auto& [px, py] : {std::array<int, 2>{0, 0}, {17, 3}, {639, 479}}) {
    // Device pixel (px, py) at w = 2, depth half-way.
    const float w = 2.0f;
    const float x = (2.0f * px / kWidth - 1.0f) * w;
    const float y = (1.0f - 2.0f * py / kHeight) * w;
    // Only row 0 is set, so row 0 of the product is that clip vector times toGl, which lets
    // Multiply serve as a vector transform.
    const Matrix point = {{{x, y, 0.5f * w, w}, {}, {}, {}}};
    const Matrix gl = Multiply(point, toGl);
    const float* clip = gl.m[0];
    // GL window coordinates, rows counted from the target's first (top) row.
    EXPECT_NEAR((clip[0] / clip[3] + 1.0f) * kWidth / 2, px + 0.5f, 1e-3f);
    EXPECT_NEAR((clip[1] / clip[3] + 1.0f) * kHeight / 2, py + 0.5f, 1e-3f);
    EXPECT_NEAR(clip[2] / clip[3], 0.0f, 1e-6f);
  }
}

}  // namespace
}  // namespace platform
