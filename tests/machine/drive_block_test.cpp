// The drive blocks' facing rule, plain and with the mechanisms' inverted variant.
#include <gtest/gtest.h>

#include "machine/drive_block.h"

using namespace gy;

TEST(DriveBlock, FacingRuleNamesTheSideAndKeepsItWhenNoneFits) {
  struct Case {
    Vec3 d;
    const char* plain;
    const char* inverted;
  };
  const Case cases[] = {
      {{-1, 0, 0}, "left", "left"},   {{1, 0, 0}, "right", "left"}, {{0, 0, 1}, "fwd", "fwd"},
      {{0, 0, -1}, "back", "fwd"},    {{0, 1, 0}, "up", "up"},      {{0, -1, 0}, "down", "up"},
      {{0.7f, 0, 0.7f}, "fwd", "fwd"},   // z is tested after x and wins
      {{0.6f, 0.6f, 0}, "up", "up"},     // y is tested last
      {{0.3f, 0.3f, 0.3f}, "kept", "kept"},  // near none of the sides: unchanged
  };
  for (const Case& c : cases) {
    std::string facing = "kept";
    detect_facing(c.d, facing);
    EXPECT_EQ(facing, c.plain) << c.d.x << " " << c.d.y << " " << c.d.z;
    facing = "kept";
    detect_facing(c.d, facing, true);
    EXPECT_EQ(facing, c.inverted) << "inverted " << c.d.x << " " << c.d.y << " " << c.d.z;
  }
}
