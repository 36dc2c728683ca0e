/*
 * Checks the packed date arithmetic and the flat record that capture_machine makes of a live
 * object tree. The capture tests spawn catalogue blocks under the fixture's root, capture the tree
 * and read the record's parallel arrays, where one index means the same object in each. The last
 * test also hands capture a RenderPaint, repaints a block and lets restore_colours undo that from
 * the record and the paint together.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "editor/render_paint.h"
#include "model/catalogue/packed_date.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"

using namespace gy;
using namespace gy::test;

TEST(PackedDate, KnownValues) {
  using namespace std::chrono;
  const auto t2020 = sys_days{year{2020} / 1 / 1};
  // Kind local packs the UTC instant with bit 63 set: 20 characters of text.
  EXPECT_EQ(packed_text(pack_ticks(utc_ticks(t2020), DateKind::Local)), "-8586237700854775808");
  // The UTC kind sets bit 62 over the tick count: 637134336000000000 + 4611686018427387904 gives
  // this value.
  EXPECT_EQ(pack_utc(t2020), 5248820354427387904);
  const auto t1900 = sys_days{year{1900} / 1 / 1};
  // An unspecified kind sets no flag bit, so the packed number is the plain tick count.
  EXPECT_EQ(pack_ticks(utc_ticks(t1900), DateKind::Unspecified), 599266080000000000);
  EXPECT_EQ(unpack_moment(pack_local(t2020)), t2020);
  EXPECT_EQ(parse_packed("-8586237700854775808"), -8586237700854775807 - 1);
  EXPECT_FALSE(parse_packed("12x").has_value());
  EXPECT_FALSE(parse_packed("").has_value());
}

TEST(MachineCapture, RecordsHierarchyAnchorsAndIds) {
  EditorFixture f("capture");
  f.build(false);
  SceneObject* a = f.scene.spawn(*f.catalogue[0], {0, 1, 0}, euler(0, 90, 0), f.root);
  SceneObject* b = f.scene.spawn(*f.catalogue[0], {0, 2, 0}, identity_quat(), a);
  a->get<menu_image>()->block_id = "dev1";
  b->get<menu_image>()->block_id = "dev1";
  SceneObject* c = f.scene.spawn(*f.catalogue[1], {3, 0, 0}, identity_quat(), f.root);
  c->get<menu_image>()->block_id = "";
  // Objects are numbered depth first from the root at 0, and a block's own joint and owheel come
  // before blocks attached later, so b lands at 6, after a's parts at 4 and 5.
  const nrbf::machine m = capture_machine(*f.root, {}, nullptr);
  // root, joint, joint, box(a), joint, owheel, box(b), joint, owheel, wheel(c), joint, owheel
  ASSERT_EQ(m.obj_count, 12);
  EXPECT_EQ(*(*m.object_tupe)[0], "root");
  EXPECT_EQ((*m.object_tupe)[1], nullptr) << "anchors leave empty entries";
  EXPECT_EQ(*(*m.object_tupe)[3], "box");
  // Each entry holds the parent's index, not a count of children.
  EXPECT_EQ((*m.chaild_of)[6], 3) << "b is a child of a";
  EXPECT_EQ((*m.chaild_of)[5], 3);
  EXPECT_EQ((*m.chaild_of)[1], 0);
  EXPECT_NEAR((*m.obj_rot_y)[3], 90.0f, 1e-3);
  EXPECT_EQ((*m.block_id)[3], (*m.block_id)[6]) << "one string object for one identifier";
  EXPECT_EQ(*(*m.block_id)[9], "0000000000");
  EXPECT_EQ(c->get<menu_image>()->block_id, "0000000000") << "the live block gets it too";
  EXPECT_EQ((*m.block_id)[5], nullptr);
  EXPECT_EQ(m.custom_buttons_count, 0);
  EXPECT_FALSE(m.buttons.has_value());
  EXPECT_FALSE(nrbf::check_machine(m).has_value());
}

TEST(MachineCapture, RestoredColoursLeaveTheAnchorsLookAlone) {
  EditorFixture f("capture-anchors");
  f.build(false);
  SceneObject* a = f.scene.spawn(*f.catalogue[0], {0, 1, 0}, identity_quat(), f.root);
  a->add<MeshFilter>()->primitive = "box";
  MeshRenderer* body = a->add<MeshRenderer>();
  body->instance_material()->set_main_color({1, 0, 0, 1});
  SceneObject* dot = a->find("joint");
  ASSERT_NE(dot, nullptr);
  dot->add<MeshFilter>()->primitive = "sphere";
  dot->add<MeshRenderer>()->color = {0.5f, 0.9f, 1, 1};
  RenderPaint paint;
  const nrbf::machine m = capture_machine(*f.root, {}, &paint);
  // Painting over the captured red gives the restore something to undo; otherwise the red check
  // would pass even if it did nothing.
  body->instance_material()->set_main_color({0, 1, 0, 1});
  restore_colours(*f.root, m, paint);
  EXPECT_EQ(body->shared_material()->main_color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(dot->get<MeshRenderer>()->shared_material()->main_color(), (Color{0.5f, 0.9f, 1, 1}))
      << "an anchor's marker keeps its colour";
}
