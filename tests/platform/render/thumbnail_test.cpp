// Block pictures drawn on the CPU: what shows, where, and what is left out.
#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/thumbnail.h"

using namespace gy;

namespace {

SceneObject* add_box(SceneObject& parent, Vec3 pos, Vec3 size, Color c, std::string shader = "lit") {
  auto child = std::make_shared<SceneObject>("part");
  child->set_local_position(pos);
  auto* f = child->add<MeshFilter>();
  f->primitive = "box";
  f->size = size;
  auto* r = child->add<MeshRenderer>();
  r->color = c;
  r->shader = shader;
  SceneObject* raw = child.get();
  child->set_parent(&parent, false);
  return raw;
}

const uint8_t* px(const Thumbnail& t, int x, int y) { return t.rgba.data() + (static_cast<size_t>(y) * t.width + x) * 4; }

}  // namespace

TEST(Thumbnail, DrawsTheTreeFittedLitAndOnATransparentGround) {
  auto holder = std::make_shared<SceneObject>("block");
  SceneObject& root = *holder;
  root.set_position(Vec3(500, -40, 12));  // the template's place in the world does not matter
  root.set_rotation(euler(0, 90, 0));
  add_box(root, Vec3(0), Vec3(1), Color{1, 0, 0, 1});
  const Thumbnail t = render_thumbnail(root, 64);
  ASSERT_EQ(t.width, 64);
  ASSERT_EQ(t.rgba.size(), 64u * 64u * 4u);
  const uint8_t* mid = px(t, 32, 32);
  EXPECT_EQ(mid[3], 255);
  EXPECT_GT(mid[0], 80);
  EXPECT_LT(mid[1], 10);
  EXPECT_EQ(px(t, 0, 0)[3], 0) << "the margin is transparent";
  EXPECT_EQ(px(t, 63, 63)[3], 0);
  // Faces turned to the light are brighter than faces turned away: the box reads as a solid.
  int lo = 255, hi = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (px(t, x, y)[3] == 255) lo = std::min<int>(lo, px(t, x, y)[0]), hi = std::max<int>(hi, px(t, x, y)[0]);
  EXPECT_GT(hi - lo, 30);
}

TEST(Thumbnail, LeavesOutInactiveDisabledAndGlowingPartsAndIsEmptyWithoutMeshes) {
  auto holder = std::make_shared<SceneObject>("block");
  SceneObject& root = *holder;
  add_box(root, Vec3(0), Vec3(1), Color{0, 0, 1, 1});
  add_box(root, Vec3(5, 0, 0), Vec3(1), Color{1, 1, 0, 1})->set_active(false);
  add_box(root, Vec3(-5, 0, 0), Vec3(1), Color{1, 1, 0, 1})->get<MeshRenderer>()->enabled = false;
  add_box(root, Vec3(0, 5, 0), Vec3(1), Color{1, 1, 0, 1}, "additive");
  add_box(root, Vec3(0, -5, 0), Vec3(1), Color{1, 1, 0, 1})->name = "joint";  // left out by name
  ThumbnailView view;
  view.skip_names = {"joint"};
  const Thumbnail t = render_thumbnail(root, 48, view);
  ASSERT_FALSE(t.empty());
  // Only the blue box counts, so it fills the picture's middle and nothing yellow shows.
  EXPECT_EQ(px(t, 24, 24)[3], 255);
  for (size_t i = 0; i < t.rgba.size(); i += 4)
    if (t.rgba[i + 3]) {
      EXPECT_GT(int(t.rgba[i + 2]), int(t.rgba[i + 0]));
    }

  SceneObject bare("empty");
  EXPECT_TRUE(render_thumbnail(bare, 48).empty());
  EXPECT_TRUE(render_thumbnail(root, 0).empty());
  EXPECT_TRUE(render_thumbnail(root, 5000).empty());
}
