// The thruster on the shipped content: built on the back of the starting car in the real game, it
// pushes the car forward while the fire control is held, with its flame burning, and stops on
// release; a thruster bound to a control button answers that button and not the fire control.
#include <gtest/gtest.h>

#include "editor/constructor.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "machine/force.h"
#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/render/particle_system.h"
#include "tests/support/shipped_game.h"

namespace gy {
namespace {

TEST(Thruster, PushesTheCarWhileFireIsHeld) {
  test_support::ShippedGame g("thruster");
  g.close_first_start_notices();
  constructor& editor = *g.editor;
  int index = -1;
  for (size_t i = 0; i < editor.objs.size(); ++i)
    if (index < 0 && editor.objs[i] && editor.objs[i]->get_in_children<force>()) index = static_cast<int>(i);
  ASSERT_GE(index, 0) << "a thruster in the palette";  // the first; the jet comes later

  // On the rear-most anchor facing backward, in the middle: its nozzle looks backward, so it pushes
  // the car forward.
  SceneObject* back = nullptr;
  for (SceneObject* a : scene_index(*g.root))
    if (a->name == part::Anchor && glm::dot(a->up(), Vec3(0, 0, -1)) > 0.99f && std::abs(a->position().x) < 0.01f &&
        (!back || a->position().z < back->position().z))
      back = a;
  ASSERT_NE(back, nullptr);
  g.game->scene().find_with_tag(tag::MainCamera)->send(msg::SelectBlock, index);
  editor.show_preview_on(back);
  g.game->frames(14);  // the preview's overlap verdict
  ASSERT_TRUE(editor.can_create) << "room behind the car";
  ASSERT_TRUE(g.press("constructor/build"));
  ASSERT_NE(g.root->get_in_children<force>(), nullptr);

  ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
  g.game->frames(150);  // it lands on its wheels and settles
  force* thruster = g.game->scene().find_component<force>();
  ASSERT_NE(thruster, nullptr);
  ParticleSystem* flame = thruster->flame();
  ASSERT_NE(flame, nullptr);
  EXPECT_FALSE(flame->is_emitting());
  ParticleSystem* smoke = thruster->smoke_trail();
  ASSERT_NE(smoke, nullptr) << "the smoke is switched on in play";
  EXPECT_FALSE(smoke->is_emitting());
  const Vec3 start = g.root->position();
  g.game->frames(60);
  EXPECT_LT(glm::length(g.root->position() - start), 0.3f) << "still without thrust";

  g.game->input().key("space", true);  // the keyboard's fire control
  g.game->frames(120);
  EXPECT_TRUE(thruster->fly);
  EXPECT_TRUE(flame->is_emitting());
  EXPECT_GT(flame->particle_count(), 5u);
  EXPECT_TRUE(smoke->is_emitting()) << "smoke trails the flame";
  EXPECT_GT(smoke->particle_count(), 5u);
  const Vec3 moved = g.root->position() - start;
  EXPECT_GT(moved.z, 3.0f) << "two seconds of thrust push the car forward";
  EXPECT_LT(std::abs(moved.x), 0.2f * moved.z) << "straight ahead";
  g.game->input().key("space", false);
  g.game->frames(2);
  EXPECT_FALSE(thruster->fly);
  EXPECT_FALSE(flame->is_emitting()) << "the flame stops with the control";
  EXPECT_FALSE(smoke->is_emitting());

  // Bound to a control button, it answers the button, in either direction, and not the fire control.
  g.root->broadcast(msg::CustomControl, true);
  g.root->broadcast(msg::FireAltHeld, true);
  EXPECT_FALSE(thruster->fly);
  g.root->broadcast(msg::CustomDrive, -1);
  EXPECT_TRUE(thruster->fly);
  g.root->broadcast(msg::CustomDrive, 0);
  EXPECT_FALSE(thruster->fly);

  // Without its nozzle (shot off) the block goes too.
  g.game->scene().remove(thruster->turbina.get());
  g.game->frames(2);
  EXPECT_EQ(g.game->scene().find_component<force>(), nullptr);
}

}  // namespace
}  // namespace gy
