// Building and removing as a player does it: taps on anchors through the Input, the action
// button's "Create", the mode button's "destr".
#include <gtest/gtest.h>

#include "editor/button_press.h"
#include "editor/helper.h"
#include "play_fixture.h"
#include "editor/messages.h"
#include "model/catalogue/messages.h"

using namespace gy;
using namespace gy::test;

namespace {

bool near_quat(Quat a, Quat b) { return angle_between(a, b) < 0.5f; }

Color visible(SceneObject* o) { return o->get<MeshRenderer>()->shared_material()->visible_color(); }

}  // namespace

TEST(EditorBuild, PlaceTurnRefuseAndRemoveASubTree) {
  PlayFixture f("build");
  f.start();
  const std::string me = f.services->device_id();

  // A box on the root's +x anchor takes the anchor's pose, the template's name and this device.
  SceneObject* right = PlayFixture::anchor(f.root, {1, 0, 0});
  SceneObject* a = f.place(kBox, right);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "box");
  EXPECT_EQ(a->parent(), f.root);
  EXPECT_NEAR(glm::length(a->position() - Vec3(1, 0, 0)), 0, 1e-4);
  EXPECT_TRUE(near_quat(a->rotation(), right->rotation()));
  EXPECT_EQ(a->get<menu_image>()->block_id, me);
  EXPECT_EQ(f.editor->prewiev_object.get(), nullptr) << "placing uses up the preview";

  // A plank turned upright on the top anchor would run into the root: red, and refused.
  SceneObject* top = PlayFixture::anchor(f.root, {0, 1, 0});
  EXPECT_EQ(f.place(kPlank, top, 1), nullptr);
  ASSERT_NE(f.editor->prewiev_object.get(), nullptr);
  EXPECT_FALSE(f.editor->can_create);
  const Color refused = visible(f.editor->prewiev_object.get());
  EXPECT_EQ(Vec3(refused.r, refused.g, refused.b), Vec3(1, 0, 0)) << "pure red, as see-through as before";
  // Turned once more it lies flat again: green, placed, with the turned rotation.
  f.cam->send(msg::TurnPreview);
  f.frames(12);
  EXPECT_TRUE(f.editor->can_create);
  const Color accepted = visible(f.editor->prewiev_object.get());
  EXPECT_NE(Vec3(accepted.r, accepted.g, accepted.b), Vec3(1, 0, 0));
  f.cam->send(msg::Place);
  f.frames(1);
  SceneObject* plank = f.root->child(f.root->child_count() - 1);
  ASSERT_EQ(plank->name, "plank");
  EXPECT_TRUE(near_quat(plank->rotation(), top->rotation() * angle_axis(180, {0, 0, 1})));

  // A box on the first box's outer anchor is that box's child.
  SceneObject* b = f.place(kBox, PlayFixture::anchor(a, {0, 1, 0}));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parent(), a);
  EXPECT_NEAR(glm::length(b->position() - Vec3(2, 0, 0)), 0, 1e-4);
  EXPECT_EQ(f.blocks().size(), 3u);

  // Removal mode: a tap on the first box shows it and its child in red; the action button
  // removes both; the root's own anchors stay.
  f.cam->send(msg::Destroy);
  EXPECT_EQ(f.editor->state, "destroy");
  f.tap(a->position());
  ASSERT_EQ(f.editor->temp_obj.get(), a);
  EXPECT_EQ(visible(a), (Color{1, 0, 0, 1}));
  EXPECT_EQ(visible(b), (Color{1, 0, 0, 1}));
  EXPECT_NE(visible(plank), (Color{1, 0, 0, 1}));
  f.cam->send(msg::Place);
  f.frames(2);
  EXPECT_EQ(f.blocks().size(), 1u);
  EXPECT_EQ(f.root_blocks(), std::vector<std::string>{"plank"});
  int anchors = 0;
  for (auto& c : f.root->children()) anchors += c->name == "joint";
  EXPECT_EQ(anchors, 6);

  // Choosing another block and leaving removal mode gives the colours back.
  f.tap(plank->position());
  EXPECT_EQ(visible(plank), (Color{1, 0, 0, 1}));
  f.cam->send(msg::Destroy);
  EXPECT_EQ(f.editor->state, "constructor");
  EXPECT_EQ(visible(plank), (Color{0.6f, 0.4f, 0.2f, 1}));
  EXPECT_EQ(f.root_blocks(), std::vector<std::string>{"plank"}) << "leaving removal mode removes nothing";
}

TEST(EditorBuild, NoVerdictNoBlockAndMovingThePreviewResetsIt) {
  PlayFixture f("verdict");
  f.start();
  SceneObject* right = PlayFixture::anchor(f.root, {1, 0, 0});
  SceneObject* left = PlayFixture::anchor(f.root, {-1, 0, 0});
  f.tap(right->position());
  ASSERT_NE(f.editor->prewiev_object.get(), nullptr);
  f.cam->send(msg::Place);  // within 0.1 s of the tap
  f.frames(1);
  EXPECT_TRUE(f.root_blocks().empty());

  f.frames(12);
  EXPECT_TRUE(f.editor->can_create);
  f.cam->send(msg::TurnPreview);
  EXPECT_FALSE(f.editor->can_create) << "a turned preview waits for a new verdict";
  f.frames(12);
  // A second anchor moves the same preview there, with that anchor's rotation.
  SceneObject* preview = f.editor->prewiev_object.get();
  f.tap(left->position());
  EXPECT_EQ(f.editor->prewiev_object.get(), preview);
  EXPECT_TRUE(near_quat(preview->rotation(), left->rotation()));
  EXPECT_FALSE(f.editor->can_create);
  // Placed; a tap on the block's body (it now covers the anchor) shows no preview.
  f.frames(12);
  f.cam->send(msg::Place);
  f.frames(1);
  ASSERT_EQ(f.root_blocks().size(), 1u);
  f.tap(left->position());
  EXPECT_EQ(f.editor->prewiev_object.get(), nullptr);
}

TEST(EditorBuild, TwoFingersGuardAndInterfacePressesPickNothing) {
  struct Case {
    const char* what;
    const char* mode;
    std::function<void(PlayFixture&, Vec2)> press;
  };
  const std::vector<Case> cases = {
      {"two fingers, building", "constructor",
       [](PlayFixture& f, Vec2 at) {
         f.input.touch_begin(0, at);
         f.input.touch_begin(1, at + Vec2(200, 0));
         f.frames(1);
         f.input.touch_end(0, at);
         f.input.touch_end(1, at + Vec2(200, 0));
         f.frames(1);
       }},
      {"two fingers, removing", "destroy",
       [](PlayFixture& f, Vec2 at) {
         f.input.touch_begin(0, at + Vec2(200, 0));
         f.frames(1);
         f.input.touch_begin(1, at);  // the second finger's touch begins with one already down
         f.frames(1);
         f.input.release_all();
         f.frames(1);
       }},
      {"guard held, building, touch", "constructor",
       [](PlayFixture& f, Vec2 at) {
         f.gui->find("constructor")->send(msg::GuardDown);
         f.tap(at);
       }},
      {"guard held, removing, mouse", "destroy",
       [](PlayFixture& f, Vec2 at) {
         f.input.set_touch_device(false);  // with a mouse only "Up" lets the guard go
         f.gui->find("constructor")->send(msg::GuardDown);
         f.input.mouse_move(at);
         f.input.mouse_button(kMouseLeft, true);
         f.frames(1);
         f.input.mouse_button(kMouseLeft, false);
         f.frames(1);
       }},
      {"a press on an interface button", "constructor",
       [](PlayFixture& f, Vec2 at) {
         set_anchored_position(f.menu_button, at - Vec2(50));
         f.tap(at);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayFixture f("guard");
    f.start();
    SceneObject* block = f.place(kBox, PlayFixture::anchor(f.root, {1, 0, 0}));
    ASSERT_NE(block, nullptr);
    SceneObject* anchor = PlayFixture::anchor(f.root, {-1, 0, 0});
    if (std::string(c.mode) == "destroy") f.cam->send(msg::Destroy);
    const Vec3 target = std::string(c.mode) == "destroy" ? block->position() : anchor->position();
    c.press(f, f.screen_of(target));
    EXPECT_EQ(f.editor->prewiev_object.get(), nullptr);
    EXPECT_EQ(f.editor->temp_obj.get(), nullptr);
    // Once let go, the same tap picks.
    f.gui->find("constructor")->send(msg::GuardUp);
    set_anchored_position(f.menu_button, Vec2(0));
    f.tap(target);
    if (std::string(c.mode) == "destroy")
      EXPECT_EQ(f.editor->temp_obj.get(), block);
    else
      EXPECT_NE(f.editor->prewiev_object.get(), nullptr);
  }
}

TEST(EditorBuild, ForeignBlocksShowTheNoticeAndTheFlagFollowsRemoval) {
  PlayFixture f("foreign");
  f.settings().set_int("delete", 1);
  f.settings().set_int("first_load", 1);
  f.start(false);
  // A machine from another device: one foreign box on the root's +x anchor.
  f.place(kBox, PlayFixture::anchor(f.root, {1, 0, 0}))->get<menu_image>()->block_id = "another-device";
  const nrbf::machine m = capture_machine(*f.root, {}, nullptr);
  ASSERT_TRUE(nrbf::write_machine_file(f.save("theirs"), m).ok());
  f.cam->send(msg::Load, std::string("theirs"));
  f.frames(10);
  ASSERT_TRUE(f.editor->can_build_ban);

  // Placing still works, and the notice opens.
  SceneObject* mine = f.place(kBox, PlayFixture::anchor(f.root, {-1, 0, 0}));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(f.editor->state, "cant_build");
  EXPECT_TRUE(f.shown("constructor/build_1"));
  f.cam->send(msg::CloseForeignBlockNotice);
  EXPECT_EQ(f.editor->state, "constructor");

  // Removing the foreign block clears the flag 0.1 s later.
  f.cam->send(msg::Destroy);
  f.tap(f.root_child("box")->position());
  f.cam->send(msg::Place);
  f.frames(3);
  EXPECT_TRUE(f.editor->can_build_ban) << "not before 0.1 s";
  f.frames(10);
  EXPECT_FALSE(f.editor->can_build_ban);

  // Removing everything: the question, then an empty root with its anchors.
  f.cam->send(msg::AskRemoveAll);
  EXPECT_EQ(f.editor->state, "remove_all");
  f.cam->send(msg::RemoveAll);
  f.frames(1);
  EXPECT_EQ(f.editor->state, "destroy");
  EXPECT_TRUE(f.root_blocks().empty());
  EXPECT_EQ(f.root->child_count(), 6u);
}

TEST(EditorBuild, ModeSwitchFromAHelperAndOnTheHelpPages) {
  PlayFixture f("helper");
  f.build_play();
  f.frames(20);
  ASSERT_EQ(f.editor->state, "help_q");
  SceneObject* demo = f.scene.create("demo", f.gui);
  demo->add<helper>();
  f.scene.create_components(demo);
  auto labels = [&] {
    return std::make_pair(get_text(f.gui->find("constructor/destroy/Text")), get_text(f.gui->find("constructor/build/Text")));
  };
  using Labels = std::pair<std::string, std::string>;

  // On the help pages the switch only swaps the labels, back and forth.
  f.cam->send(msg::HelpYes);
  demo->send(msg::ToRemoval);
  EXPECT_EQ(f.editor->state, "help");
  EXPECT_EQ(labels(), (Labels{"Remove", "Build"}));
  demo->send(msg::ToRemoval);
  EXPECT_EQ(labels(), (Labels{"Building", "Removing"}));
  EXPECT_TRUE(f.shown("constructor/play"));
  EXPECT_FALSE(f.shown("constructor/del_help"));

  // In the editor it switches the mode, as the mode button does.
  f.cam->send(msg::CloseHelpPages);
  f.frames(10);
  ASSERT_EQ(f.editor->state, "constructor");
  demo->send(msg::ToRemoval);
  EXPECT_EQ(f.editor->state, "destroy");
  EXPECT_EQ(labels(), (Labels{"Building", "Removing"}));
  EXPECT_FALSE(f.shown("constructor/play"));
  EXPECT_TRUE(f.shown("constructor/del_help"));
  demo->send(msg::ToRemoval);
  EXPECT_EQ(f.editor->state, "constructor");
  EXPECT_EQ(labels(), (Labels{"Remove", "Build"}));
  EXPECT_TRUE(f.shown("constructor/play"));
}
