// Control buttons of the player's own, in the real game on the shipped content: made in the
// editor step by step, played, saved with the machine, loaded again and kept right through an
// edit of the machine, all read through the state report.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "editor/button_editor.h"
#include "editor/constructor.h"
#include "editor/ui_bridge.h"
#include "machine/conf_joint_rull.h"
#include "machine/custom_button.h"
#include "machine/orbit_camera.h"
#include "model/catalogue/menu_image.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "scenarios/game_scenes.h"
#include "editor/messages.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

using namespace gy;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The game with a machine of the player's: a box in front of the root (it comes first in the
// scene list) and a hinge on each side, the two facing opposite ways.
// With GEARYARD_BUTTONS_SHOT=DIR and a display the games run in a window and leave a picture of
// the button editor's arrows in DIR, to look at.
const char* shot_dir() { return std::getenv("DISPLAY") ? std::getenv("GEARYARD_BUTTONS_SHOT") : nullptr; }

struct ButtonGame {
  scenarios::HeadlessGame g;
  explicit ButtonGame(const std::string& name) : g("buttons-" + name, {}, shot_dir() != nullptr) {
    EXPECT_TRUE(g.start_editor()) << g.error();
    send(msg::TakeMoney, 100000);
    send(msg::Destroy);
    send(msg::AskRemoveAll);
    send(msg::RemoveAll);
    send(msg::Destroy);
    g.game().frames(3);
  }

  constructor& editor() { return *g.scene().find_component<constructor>(); }
  button_editor& buttons() { return *editor().button_editor_part(); }
  SceneObject& root() { return *g.scene().find_with_tag(tag::Machine); }
  void send(std::string_view message, const Arg& arg = {}) { g.scene().find_with_tag(tag::MainCamera)->send(message, arg); }
  void seconds(float s) { g.game().frames(static_cast<int>(s * 60 + 0.5f)); }
  json report() { return json::parse(state_report(g.game())); }
  bool press(std::string_view path) {
    std::string why;
    const bool ok = g.game().ui().press(path, &why);
    EXPECT_TRUE(ok) << why;
    g.game().frames(1);
    return ok;
  }

  // The root's anchor toward the world direction `dir`.
  SceneObject* root_anchor(Vec3 dir) {
    for (auto& c : root().children())
      if (c->name == "joint" && glm::dot(glm::normalize(c->position() - root().position()), dir) > 0.95f) return c.get();
    return nullptr;
  }

  // Builds `key` on an anchor as the player does: select (unlocking it), preview, build.
  SceneObject* put(const std::string& key, SceneObject* anchor) {
    constructor& e = editor();
    int index = -1;
    for (size_t i = 0; i < e.objs.size(); ++i)
      if (e.objs[i] && e.objs[i]->name == key) index = static_cast<int>(i);
    send(msg::SelectBlock, index);
    if (e.state == "true_bai_item") send(msg::ConfirmUnlock);
    g.game().frames(1);
    EXPECT_EQ(e.state, "constructor");
    e.show_preview_on(anchor);
    for (int i = 0; i < 240 && !e.can_create; ++i) g.game().frames(1);
    EXPECT_TRUE(e.can_create) << key << " does not fit";
    SceneObject* parent = anchor->parent();
    const size_t before = parent->child_count();
    press("constructor/build");
    return parent->child_count() > before ? parent->child(parent->child_count() - 1) : nullptr;
  }

  void build_machine() {
    box = put("box", root_anchor({0, 0, 1}));
    left = put("hinge", root_anchor({-1, 0, 0}));
    right = put("hinge", root_anchor({1, 0, 0}));
    ASSERT_TRUE(box && left && right);
    seconds(1.2f);  // a mechanism looks at the way it faces a second after it is made
  }

  // Makes a button bound to both hinges through the editor's four steps.
  void make_button() {
    send(msg::OpenControlsMenu);
    send(msg::NewButton);
    ASSERT_EQ(editor().state, "create_button");
    buttons().place_button({300, -40});
    send(msg::NewButtonPlaced);
    ASSERT_EQ(editor().state, "add_objs_to_button");
    buttons().bind_part(left->find("owheel"));
    buttons().bind_part(right->find("owheel"));
    send(msg::PartsBound);
    ASSERT_EQ(editor().state, "change_objs_rotation");
  }
  void finish_button(int icon) {
    send(msg::DirectionsChosen);
    send(msg::IconChosen, icon);
    ASSERT_EQ(editor().state, "constructor");
  }

  SceneObject* button(const std::string& name) { return g.scene().find_with_tag(tag::Interface)->find("controls/" + name); }

  SceneObject *box = nullptr, *left = nullptr, *right = nullptr;
};

std::vector<float> targets(const json& r, const std::string& button) {
  std::vector<float> out;
  for (const auto& b : r["buttons"]["list"])
    if (b["name"] == button)
      for (const auto& p : b["parts"]) out.push_back(p.value("target", 1e9f));
  return out;
}

// Each binding of the report's button names its part at its scene index, through its receiver.
void expect_bound_to_hinges(const json& r, ButtonGame& t) {
  ASSERT_EQ(r["buttons"]["list"].size(), 1u) << r["buttons"].dump();
  const json& b = r["buttons"]["list"][0];
  ASSERT_EQ(b["parts"].size(), 2u) << b.dump();
  const std::vector<SceneObject*> list = scene_index(t.root());
  for (const auto& p : b["parts"]) {
    EXPECT_EQ(p["part"], "owheel");
    EXPECT_EQ(p["receiver"], "hinge");
    EXPECT_EQ(p["custom_control"], true) << "a bound hinge is the button's";
    const int i = p["index"];
    ASSERT_TRUE(i >= 0 && i < static_cast<int>(list.size()));
    EXPECT_EQ(list[static_cast<size_t>(i)]->name, "owheel");
  }
}

// Play: the fixed controls leave the bound hinges alone; holding the button for a second turns
// both, and the turns are mirror images: the same change of target about opposite axes.
void expect_button_drives(ButtonGame& t) {
  // (The scenario's own pointers die with a reload: the play button is pressed here.)
  ASSERT_TRUE(t.press(ui_path::PlayButton));
  ASSERT_EQ(t.editor().state, "game");
  t.seconds(1);
  const std::vector<float> t0 = targets(t.report(), "cbutton1");
  ASSERT_EQ(t0.size(), 2u);
  for (const char* control : {"FunUp", "FunDowm", "TurnLeft", "TurnRight"}) {
    t.send(control, true);
    t.seconds(0.5f);
    t.send(control, false);
  }
  EXPECT_EQ(targets(t.report(), "cbutton1"), t0) << "the fixed controls leave bound parts alone";
  SceneObject* b = t.button("cbutton1");
  ASSERT_NE(b, nullptr);
  b->send(msg::ButtonPressed);
  t.seconds(1);
  const json r = t.report();  // before the release: a released hinge may return to the middle
  b->send(msg::ButtonReleased);
  const std::vector<float> t1 = targets(r, "cbutton1");
  ASSERT_EQ(t1.size(), 2u);
  std::vector<Vec3> turns;
  const json& parts = r["buttons"]["list"][0]["parts"];
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(std::abs(t1[k] - t0[k]), 45, 3) << "hinge " << k << " turned for one second";
    const json& a = parts[k]["axis"];
    turns.push_back((t1[k] - t0[k]) * Vec3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>()));
  }
  EXPECT_LT(glm::dot(turns[0], turns[1]), -0.9f * glm::length(turns[0]) * glm::length(turns[1]))
      << "the two hinges turn in opposite senses";
  for (const auto& m : r["machine"]["mechanisms"]) EXPECT_NEAR(m["reached"].get<float>(), m["target"].get<float>(), 6);
}

// Back to the editor: the scene is loaded again from the working copy.
void back_to_editor(ButtonGame& t) {
  t.send(msg::BackToEditor);
  t.g.game().frames(400);
  // The third start of the editor offers the silver set.
  if (t.editor().state == "true_bay_silver_skin") t.send(msg::CancelSilver);
  ASSERT_EQ(t.editor().state, "constructor");
}

}  // namespace

TEST(CustomButtons, DriveTwoOppositeHingesAndKeepTheirBindingsThroughSavesAndEdits) {
  ButtonGame t("play");
  ASSERT_NO_FATAL_FAILURE(t.build_machine());
  ASSERT_NO_FATAL_FAILURE(t.make_button());
  if (const char* dir = shot_dir()) {
    // Close, from low on the right: the left hinge's arrow stands behind the box.
    orbit_camera* rig = t.g.scene().find_component<orbit_camera>();
    for (float yaw : {35.0f, 95.0f}) {
      rig->angle = Vec3(-12, yaw, 0);
      rig->dist.z = 4.5f;
      t.g.game().frames(30);
      std::string why;
      EXPECT_TRUE(t.g.game().screenshot(std::string(dir) + "/button-editor-" + std::to_string(int(yaw)) + ".png", &why))
          << why;
    }
  }
  // While directions are chosen, an arrow stands by each part; the two hinges face the same way
  // on the machine's sides, so both start with the same direction and arrow.
  json r = t.report();
  const json& made = r["buttons"]["list"][0];
  EXPECT_EQ(made["arrows"], 2);
  for (const auto& p : made["parts"]) {
    EXPECT_EQ(p["direction"], -1);
    EXPECT_EQ(p["arrow"], "back");
    EXPECT_EQ(p["facing"], "fwd");
  }
  ASSERT_NO_FATAL_FAILURE(t.finish_button(4));
  r = t.report();
  EXPECT_EQ(r["buttons"]["list"][0]["name"], "cbutton1");
  EXPECT_EQ(r["buttons"]["list"][0]["icon"], 4);
  EXPECT_EQ(r["buttons"]["list"][0]["arrows"], 0) << "the arrows go with the last step";
  ASSERT_NO_FATAL_FAILURE(expect_bound_to_hinges(r, t));
  ASSERT_NO_FATAL_FAILURE(expect_button_drives(t));

  // The working copy written at the switch into play brings the button back.
  ASSERT_NO_FATAL_FAILURE(back_to_editor(t));
  ASSERT_NO_FATAL_FAILURE(expect_bound_to_hinges(t.report(), t));
  ASSERT_NO_FATAL_FAILURE(expect_button_drives(t));

  // Removing the box, which comes before the hinges in the scene list, moves their indices down;
  // the bindings follow, so a save and a load bind the same parts again.
  ASSERT_NO_FATAL_FAILURE(back_to_editor(t));
  const std::vector<int> before = t.button("cbutton1")->get<custom_button_component>()->objs_indexis;
  SceneObject* box = nullptr;
  for (auto& c : t.root().children())
    if (c->name == "box") box = c.get();
  ASSERT_NE(box, nullptr);
  const int box_size = static_cast<int>(scene_index(*box).size());
  t.send(msg::Destroy);
  t.editor().temp_obj = box;
  t.send(msg::Place);
  t.g.game().frames(3);
  t.send(msg::Destroy);
  const std::vector<int> after = t.button("cbutton1")->get<custom_button_component>()->objs_indexis;
  ASSERT_EQ(after.size(), 2u);
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(after[k], before[k] - box_size);
  ASSERT_NO_FATAL_FAILURE(expect_bound_to_hinges(t.report(), t));
  ASSERT_NO_FATAL_FAILURE(expect_button_drives(t));
  ASSERT_NO_FATAL_FAILURE(back_to_editor(t));
  ASSERT_NO_FATAL_FAILURE(expect_bound_to_hinges(t.report(), t));
  EXPECT_TRUE(t.report()["buttons"]["dropped"].empty());
}

// A plain wheel bound to a button: the button spins it the way its arrow shows while the drive
// controls leave it alone, and a lamp, which takes no commands, cannot be bound at all.
TEST(CustomButtons, APlainWheelTurnsWithItsButton) {
  ButtonGame t("wheel");
  SceneObject* box = t.put("box", t.root_anchor({0, 0, 1}));
  ASSERT_NE(box, nullptr);
  SceneObject* side = nullptr;
  for (auto& c : box->children())
    if (c->name == "joint" && glm::dot(c->position() - box->position(), Vec3(1, 0, 0)) > 0.9f) side = c.get();
  SceneObject* tyre = t.put("wheel", side);
  SceneObject* lamp = t.put("lamp", t.root_anchor({-1, 0, 0}));
  ASSERT_TRUE(tyre && lamp);
  t.seconds(1.2f);
  t.send(msg::OpenControlsMenu);
  t.send(msg::NewButton);
  t.buttons().place_button({300, -40});
  t.send(msg::NewButtonPlaced);
  ASSERT_EQ(t.editor().state, "add_objs_to_button");
  t.buttons().bind_part(lamp->find("owheel"));
  t.buttons().bind_part(tyre->find("owheel"));
  t.send(msg::PartsBound);
  json r = t.report();
  ASSERT_EQ(r["buttons"]["list"][0]["parts"].size(), 1u) << "only the wheel is bound: " << r["buttons"].dump();
  const json made = r["buttons"]["list"][0]["parts"][0];
  EXPECT_EQ(made["receiver"], "wheel");
  EXPECT_EQ(made["direction"], 1) << "the button drives it forward";
  EXPECT_EQ(r["buttons"]["list"][0]["arrows"], 1);
  const std::string arrow = made["arrow"];
  ASSERT_NO_FATAL_FAILURE(t.finish_button(0));

  ASSERT_TRUE(t.press(ui_path::PlayButton));
  t.seconds(1);
  auto part = [&]() { return t.report()["buttons"]["list"][0]["parts"][0]; };
  EXPECT_EQ(part()["custom_control"], true);
  t.send(msg::DriveForward, true);
  t.seconds(0.5f);
  EXPECT_EQ(part()["target"], 0) << "the drive controls leave a bound wheel alone";
  t.send(msg::DriveForward, false);
  SceneObject* b = t.button("cbutton1");
  ASSERT_NE(b, nullptr);
  b->send(msg::ButtonPressed);
  t.seconds(1);
  const json held = part();
  b->send(msg::ButtonReleased);
  t.seconds(0.2f);
  std::cout << "a wheel on its button: " << held.dump() << "\n";
  EXPECT_NEAR(std::abs(held["target"].get<float>()), 400, 1);
  // The arrow's forward face turns positively about the axle.
  EXPECT_GT(std::abs(held["spin"].get<float>()), 300) << "it spins";
  EXPECT_EQ(held["spin"].get<float>() > 0, arrow == "forward") << "the way its arrow (" << arrow << ") shows";
  EXPECT_EQ(part()["target"], 0) << "let go, it rolls freely";
}

namespace {

// Where a part shows on the screen (the pointer's pixels, origin bottom-left).
Vec2 on_screen(ButtonGame& t, SceneObject* part) {
  Input& in = t.g.game().input();
  const Camera* cam = Camera::main_of(t.g.scene());
  const Vec2 size = in.screen_size();
  const Vec3 p = cam->world_to_screen_point(part->position(), int(size.x), int(size.y));
  return in.from_top_left(Vec2(p));
}

void tap(ButtonGame& t, Vec2 at) {
  t.g.game().input().tap(at);
  t.g.game().frames(3);
}

}  // namespace

// The steps as the player takes them with taps: "ready" too early only flashes the step's text,
// a second tap moves the new button, taps bind and flip, cancelling and deleting give the parts
// their own controls back, and a button made later is numbered on.
TEST(CustomButtons, MadeCancelledAndDeletedWithTaps) {
  ButtonGame t("steps");
  ASSERT_NO_FATAL_FAILURE(t.build_machine());
  SceneObject* part = t.right->find("owheel");
  auto bound_hinges = [&] {
    int n = 0;
    const json r = t.report();
    for (const auto& m : r["buttons"]["list"])
      for (const auto& p : m["parts"]) n += p.value("custom_control", false) ? 1 : 0;
    return n;
  };

  t.send(msg::OpenControlsMenu);
  t.send(msg::NewButton);
  t.send(msg::NewButtonPlaced);
  EXPECT_EQ(t.editor().state, "create_button") << "no button placed yet";
  const Vec2 size = t.g.game().input().screen_size();
  tap(t, {size.x * 0.25f, size.y * 0.5f});
  tap(t, {size.x * 0.75f, size.y * 0.5f});
  const auto all = t.buttons().buttons();
  ASSERT_EQ(all.size(), 1u) << "the second tap moves the new button";
  EXPECT_GT(anchored_position(all[0]->object()).x, 0) << "it stands where the second tap was";
  t.send(msg::NewButtonPlaced);
  ASSERT_EQ(t.editor().state, "add_objs_to_button");
  t.send(msg::PartsBound);
  EXPECT_EQ(t.editor().state, "add_objs_to_button") << "no part bound yet";
  tap(t, on_screen(t, part->find("drum")));
  ASSERT_EQ(all[0]->objs.size(), 1u) << "a tap on the drum binds the hinge's moving part";
  EXPECT_EQ(all[0]->objs[0].get(), part);
  tap(t, on_screen(t, part->find("drum")));
  EXPECT_TRUE(all[0]->objs.empty()) << "a second tap unbinds it";
  tap(t, on_screen(t, part->find("drum")));
  t.send(msg::PartsBound);
  ASSERT_EQ(t.editor().state, "change_objs_rotation");
  EXPECT_EQ(bound_hinges(), 1);
  const int first = all[0]->directs[0];
  const std::string face = all[0]->face_of(0);
  tap(t, on_screen(t, part->find("drum")));
  EXPECT_EQ(all[0]->directs[0], -first);
  EXPECT_NE(all[0]->face_of(0), face);
  tap(t, on_screen(t, part->find("drum")));
  EXPECT_EQ(all[0]->directs[0], first) << "flipped twice is as before";
  EXPECT_EQ(all[0]->face_of(0), face);

  // Cancelled: the button goes and the hinge answers its own controls again.
  t.send(msg::CancelNewButton);
  t.g.game().frames(2);
  EXPECT_EQ(t.editor().state, "constructor");
  EXPECT_TRUE(t.buttons().buttons().empty());
  EXPECT_FALSE(t.right->get<conf_joint_rull>()->custon_control);
  EXPECT_TRUE(t.g.scene().find_with_tag(tag::Interface)->find("constructor")->active_self());

  // Two buttons made: the count goes on from the cancelled one, which was named already.
  for (int i = 0; i < 2; ++i) {
    ASSERT_NO_FATAL_FAILURE(t.make_button());
    ASSERT_NO_FATAL_FAILURE(t.finish_button(i));
  }
  json r = t.report();
  ASSERT_EQ(r["buttons"]["list"].size(), 2u);
  EXPECT_EQ(r["buttons"]["list"][0]["name"], "cbutton2");
  EXPECT_EQ(r["buttons"]["list"][1]["name"], "cbutton3");

  // Deleting: a press in delete mode removes the button; the last one gone frees the hinges.
  t.send(msg::OpenControlsMenu);
  t.send(msg::DeleteButtons);
  ASSERT_EQ(t.editor().state, "delete_button");
  EXPECT_TRUE(t.report()["buttons"]["list"][0]["delete_mode"]);
  t.button("cbutton2")->send(msg::ButtonPressed);
  t.g.game().frames(2);
  EXPECT_EQ(t.report()["buttons"]["list"].size(), 1u);
  t.button("cbutton3")->send(msg::ButtonPressed);
  t.g.game().frames(2);
  t.send(msg::DeleteButtonsDone);
  EXPECT_EQ(t.editor().state, "constructor");
  EXPECT_TRUE(t.report()["buttons"]["list"].empty());
  EXPECT_FALSE(t.left->get<conf_joint_rull>()->custon_control);
}

// The work/pause dialog: only a moving part can be picked, the bars show their values times ten
// and the mechanism gets them.
TEST(CustomButtons, TheDelayDialogSetsAWorkPauseCycle) {
  ButtonGame t("delay");
  ASSERT_NO_FATAL_FAILURE(t.build_machine());
  t.send(msg::OpenControlsMenu);
  t.send(msg::OpenDelay);
  ASSERT_EQ(t.editor().state, "delay_select_obj");
  tap(t, on_screen(t, t.box));
  EXPECT_EQ(t.editor().state, "delay_select_obj") << "a box has no work/pause cycle";
  tap(t, on_screen(t, t.right->find("owheel/drum")));
  ASSERT_EQ(t.editor().state, "delay_control");
  set_slider_value(t.editor().delay_scroll.get(), 0.35f);
  set_slider_value(t.editor().doing_scroll.get(), 0);
  t.g.game().frames(1);
  EXPECT_EQ(get_text(t.editor().delay_text.get()), "3.5");
  EXPECT_EQ(get_text(t.editor().doing_text.get()), "∞");
  t.send(msg::DelayDone);
  EXPECT_EQ(t.editor().state, "constructor");
  const auto* m = t.right->get<conf_joint_rull>();
  EXPECT_TRUE(m->doing);
  EXPECT_NEAR(m->delay_time, 3.5f, 1e-5f);
  EXPECT_EQ(m->doing_time, 0.0f);
  // The texts, by the bars' values.
  const std::pair<float, const char*> texts[] = {{0, "0"}, {0.07f, "0.7"}, {0.1f, "1"}, {0.349f, "3.5"}, {1, "10"}};
  for (auto [bar, shown] : texts) EXPECT_EQ(button_editor::delay_text(bar), shown) << bar;
}

// A machine written by the file format's writer with several buttons (all but the first written
// as records that borrow the first one's layout), some of whose bindings name no part: the
// machine loads, the sound bindings hold, the others are dropped and the player is told.
TEST(CustomButtons, BindingsThatNameNoPartAreDroppedOnLoad) {
  ButtonGame t("bad");
  ASSERT_NO_FATAL_FAILURE(t.build_machine());
  ASSERT_TRUE(t.g.save("plain")) << t.g.error();
  auto m = nrbf::read_machine_file(t.g.data() / "saves1" / "plain.rgm");
  ASSERT_TRUE(m) << m.message();
  const std::vector<SceneObject*> list = scene_index(t.root());
  const int left = static_cast<int>(std::find(list.begin(), list.end(), t.left->find("owheel")) - list.begin());
  const int right = static_cast<int>(std::find(list.begin(), list.end(), t.right->find("owheel")) - list.begin());
  const int box = static_cast<int>(std::find(list.begin(), list.end(), t.box) - list.begin());
  auto button = [](float x, std::vector<int32_t> objs, std::vector<int32_t> dirs, int ico) {
    nrbf::CustomButton b;
    b.pos_x = x;
    b.objs_indexies = std::move(objs);
    b.directs = std::move(dirs);
    b.ico = ico;
    return b;
  };
  m->buttons = std::vector<nrbf::CustomButton>{
      button(-200, {left, right}, {-1, 1}, 0),                 // sound
      button(0, {9999, right, -3, box}, {1, 1, 1, 1}, 1),      // no such index, a box, a negative index
      button(200, {left, right, right}, {0, -1, 1}, 2),        // direction 0, the right hinge twice
      button(300, {right}, {1, -1, 1}, 3)};                    // more directions than parts
  m->custom_buttons_count = 4;
  ASSERT_TRUE(nrbf::write_machine_file(t.g.data() / "saves1" / "odd.rgm", *m).ok());
  ASSERT_TRUE(t.g.load("odd", 3)) << t.g.error();
  t.g.game().frames(5);
  const json r = t.report();
  const json& b = r["buttons"]["list"];
  ASSERT_EQ(b.size(), 4u);
  const std::vector<std::vector<int>> kept = {{left, right}, {right}, {right}, {right}};
  for (size_t j = 0; j < 4; ++j) {
    EXPECT_EQ(b[j]["name"], "cbutton" + std::to_string(j + 1));
    std::vector<int> got;
    for (const auto& p : b[j]["parts"]) {
      got.push_back(p["index"]);
      EXPECT_EQ(p["part"], "owheel");
      EXPECT_EQ(p["receiver"], "hinge");
    }
    EXPECT_EQ(got, kept[j]) << "button " << j + 1;
  }
  EXPECT_EQ(r["buttons"]["dropped"].size(), 7u) << r["buttons"]["dropped"].dump();
  const auto& windows = r["windows"];
  EXPECT_NE(std::find(windows.begin(), windows.end(), "bindings_dropped"), windows.end()) << "the player is told";
  ASSERT_TRUE(t.press("bindings_dropped/ok"));
  EXPECT_FALSE(t.g.scene().find_with_tag(tag::Interface)->find("bindings_dropped")->active_self());
}
