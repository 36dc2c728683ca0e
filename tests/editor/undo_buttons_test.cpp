// Undo and redo of the control-button edits in the real game on the shipped content: making a
// button, deleting buttons and a work/pause cycle undo to the very file (or cycle) of before, and a
// removed block that a button drove comes back with the button's binding to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/button_editor.h"
#include "editor/constructor.h"
#include "editor/library.h"
#include "editor/undo.h"
#include "editor/ui_bridge.h"
#include "machine/conf_joint_rull.h"
#include "machine/custom_button.h"
#include "platform/core/scene.h"
#include "scenarios/game_scenes.h"
#include "editor/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"

using namespace gy;

namespace {

// Drives a real headless game through the messages its main camera receives, so edits take the
// same path as in play. Objects returned by put() belong to the scene; left and right only point
// at them.
struct ButtonUndo {
  scenarios::HeadlessGame g{"undo-buttons"};
  SceneObject *left = nullptr, *right = nullptr;

  // Starts from an emptied machine with money in hand, so that put() can confirm an unlock. The
  // second Destroy follows the removal because saved() expects the state "constructor".
  ButtonUndo() {
    EXPECT_TRUE(g.start_editor()) << g.error();
    send(msg::TakeMoney, 100000);
    send(msg::Destroy);
    send(msg::AskRemoveAll);
    send(msg::RemoveAll);
    send(msg::Destroy);
    g.game().frames(3);
  }
  constructor& e() { return *g.scene().find_component<constructor>(); }
  button_editor& be() { return *e().button_editor_part(); }
  void send(std::string_view m, const Arg& a = {}) { g.scene().find_with_tag(tag::MainCamera)->send(m, a); }
  SceneObject& root() { return *g.scene().find_with_tag(tag::Machine); }

  // Finds the root's joint lying in direction dir, which must be of unit length: a dot product
  // above 0.95 accepts about 18 degrees either side. Directions are world axes, so the root must
  // not be turned. Returns null when no joint fits, and put() must not be given that.
  SceneObject* root_anchor(Vec3 dir) {
    for (auto& c : root().children())
      if (c->name == "joint" && glm::dot(glm::normalize(c->position() - root().position()), dir) > 0.95f) return c.get();
    return nullptr;
  }
  SceneObject* put(const std::string& key, SceneObject* anchor) {
    for (size_t i = 0; i < e().objs.size(); ++i)
      if (e().objs[i] && e().objs[i]->name == key) send(msg::SelectBlock, static_cast<int>(i));
    if (e().state == "true_bai_item") send(msg::ConfirmUnlock);
    e().show_preview_on(anchor);
    // Waits up to 240 frames for the preview to become placeable, leaving as soon as it is.
    for (int i = 0; i < 240 && !e().can_create; ++i) g.game().frames(1);
    SceneObject* parent = anchor->parent();
    // Counted before placing, so a placement that adds nothing gives null instead of the child
    // that was last already.
    const size_t before = parent->child_count();
    send(msg::Place);
    g.game().frames(2);
    return parent->child_count() > before ? parent->child(parent->child_count() - 1) : nullptr;
  }
  // Saves under one fixed name and returns the file's bytes, so two snapshots differ only if the
  // saved machine does.
  std::string saved() {
    EXPECT_EQ(e().state, "constructor");
    e().library_part()->car_name = "snapshot";
    e().library_part()->SaveCar();
    std::ifstream in(g.data() / "saves1" / "snapshot.rgm", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t button_count() { return be().buttons().size(); }
  void step(std::string_view m) {
    send(m);
    g.game().frames(3);
  }
};

}  // namespace

TEST(UndoButtons, MakingDeletingAndCyclesUndoToTheFileOfBefore) {
  ButtonUndo t;
  t.put("box", t.root_anchor({0, 0, 1}));
  t.left = t.put("hinge", t.root_anchor({-1, 0, 0}));
  t.right = t.put("hinge", t.root_anchor({1, 0, 0}));
  ASSERT_TRUE(t.left && t.right);
  t.g.game().frames(80);
  const std::string no_button = t.saved();

  // Making a button through the four steps is one edit.
  t.send(msg::OpenControlsMenu);
  t.send(msg::NewButton);
  t.be().place_button({300, -40});
  t.send(msg::NewButtonPlaced);
  t.be().bind_part(t.left->find("owheel"));
  t.be().bind_part(t.right->find("owheel"));
  t.send(msg::PartsBound);
  t.send(msg::DirectionsChosen);
  t.send(msg::IconChosen, 2);
  t.g.game().frames(3);
  ASSERT_EQ(t.button_count(), 1u);
  const std::string with_button = t.saved();
  // Without this difference the undo and redo comparisons below would prove nothing.
  ASSERT_NE(with_button, no_button);
  t.step(msg::UndoEdit);
  EXPECT_EQ(t.button_count(), 0u);
  EXPECT_EQ(t.saved(), no_button);
  t.step(msg::RedoEdit);
  EXPECT_EQ(t.saved(), with_button) << "the button is back, bound as it was";

  // Removing a bound hinge drops its binding; undoing brings hinge and binding back.
  t.send(msg::Destroy);
  // Sets the picked object directly, in place of pointing at it; Place then removes it while in
  // removal mode.
  t.e().temp_obj = t.right;
  t.send(msg::Place);
  t.send(msg::Destroy);
  t.g.game().frames(3);
  ASSERT_NE(t.saved(), with_button);
  t.step(msg::UndoEdit);
  EXPECT_EQ(t.saved(), with_button);
  // Two entries again: one for each hinge.
  ASSERT_EQ(t.be().buttons()[0]->objs_indexis.size(), 2u);

  // Deleting buttons until Ready is one edit.
  t.send(msg::OpenControlsMenu);
  t.send(msg::DeleteButtons);
  t.be().delete_button(t.be().buttons()[0]->object());
  t.g.game().frames(2);
  // Closes the edit, so the single undo below restores everything deleted since DeleteButtons.
  t.send(msg::DeleteButtonsDone);
  t.g.game().frames(2);
  EXPECT_EQ(t.button_count(), 0u);
  t.step(msg::UndoEdit);
  EXPECT_EQ(t.saved(), with_button);

  // A work/pause cycle on a hinge.
  SceneObject* left_hinge = nullptr;
  // Looked up afresh by side, since t.left was taken before the undos above. The box sits at the
  // root's own x and does not match.
  for (SceneObject* o : scene_index(t.root()))
    if (o->get<conf_joint_rull>() && o->position().x < t.root().position().x) left_hinge = o;
  ASSERT_NE(left_hinge, nullptr);
  // Held across the undo and redo below, which therefore have to change this same component.
  auto* m = left_hinge->get<conf_joint_rull>();
  const float pause0 = m->delay_time, work0 = m->doing_time;
  const bool doing0 = m->doing;
  t.send(msg::OpenControlsMenu);
  t.send(msg::OpenDelay);
  t.e().temp_obj = left_hinge->find("owheel");
  t.send(msg::DelayPartPicked);
  // The slider runs at a tenth of the time: 0.35 gives a pause of 3.5 and 0.2 gives work of 2.0.
  set_slider_value(t.e().delay_scroll.get(), 0.35f);
  set_slider_value(t.e().doing_scroll.get(), 0.2f);
  t.send(msg::DelayDone);
  ASSERT_EQ(t.e().state, "constructor");
  EXPECT_NEAR(m->delay_time, 3.5f, 1e-4f);
  t.step(msg::UndoEdit);
  // Compared exactly: undo has to bring back the stored values themselves, not ones recomputed
  // from a slider.
  EXPECT_EQ(m->delay_time, pause0);
  EXPECT_EQ(m->doing_time, work0);
  EXPECT_EQ(m->doing, doing0);
  t.step(msg::RedoEdit);
  EXPECT_NEAR(m->doing_time, 2.0f, 1e-4f);
}
