/*
 * Pins down the conventions of the math helpers: left-handed axes, the order of euler turns and
 * the range of angles read back from a rotation.
 */
#include <gtest/gtest.h>

#include "platform/core/math.h"

using namespace gy;

TEST(Math, AxesAreLeftHandedYUp) {
  EXPECT_EQ(glm::cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1));
  // A positive turn about y swings forward towards right.
  const Vec3 f = euler(0, 90, 0) * Vec3(0, 0, 1);
  EXPECT_NEAR(f.x, 1, 1e-6);
  EXPECT_NEAR(f.z, 0, 1e-6);
}

TEST(Math, EulerOrderIsZThenXThenYAboutWorldAxes) {
  const Quat q = euler(30, 40, 50);
  // The rightmost factor acts first: 50 about z, then 30 about x, then 40 about y.
  const Quat manual = angle_axis(40, {0, 1, 0}) * angle_axis(30, {1, 0, 0}) * angle_axis(50, {0, 0, 1});
  EXPECT_LT(angle_between(q, manual), 1e-3);
}

TEST(Math, EulerAnglesRoundTripInto0To360) {
  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 180, 90}, {89, 45, 10}, {271, 5, 300}, {90, 30, 0}, {270, 0, 0}};
  for (Vec3 c : cases) {
    const Vec3 e = euler_angles(euler(c));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
    // Rotations are compared, not angles: at x = 90 or 270 different angles can give the same
    // rotation.
    EXPECT_LT(angle_between(euler(e), euler(c)), 0.05f) << c.x << " " << c.y << " " << c.z;
  }
  const Vec3 e = euler_angles(euler(-10, 370, 20));
  EXPECT_NEAR(e.x, 350, 1e-3);
  EXPECT_NEAR(e.y, 10, 1e-3);
  EXPECT_NEAR(e.z, 20, 1e-3);
}
