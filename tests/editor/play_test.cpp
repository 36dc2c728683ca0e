// One playthrough on the shipped content: the switch into play, driving the starting car with the
// keyboard, and back to the editor with the machine as it was at the switch.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>

#include "app/game.h"
#include "machine/messages.h"
#include "model/catalogue/settings_keys.h"
#include "model/nrbf/machine_file.h"
#include "editor/constructor.h"
#include "editor/library.h"
#include "editor/menus.h"
#include "editor/painter.h"
#include "editor/shop.h"
#include "model/catalogue/menu_image.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/services/services.h"
#include "platform/ui/ui_system.h"
#include "editor/ui_bridge.h"
#include "editor/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

size_t count_named(SceneObject& o, const std::string& name) {
  size_t n = o.name == name && !o.removal_pending() ? 1 : 0;
  for (auto& c : o.children()) n += count_named(*c, name);
  return n;
}

// Every control message the machine's root hears, with its flag, in order.
struct ControlLog : ComponentOf<ControlLog> {
  GY_COMPONENT_NAME("test_control_log")
  std::vector<std::pair<std::string, bool>> got;
#define GY_LOG(NAME, MESSAGE) \
  void NAME(bool on) { got.emplace_back(std::string(MESSAGE), on); }
  GY_LOG(go, msg::Forward)
  GY_LOG(go_back, msg::Backward)
  GY_LOG(turnleft, msg::Left)
  GY_LOG(turnright, msg::Right)
  GY_LOG(fun_up, msg::Raise)
  GY_LOG(fun_down, msg::Lower)
  GY_LOG(fire, msg::FireHeld)
  GY_LOG(fireEnd, msg::FireAltHeld)
  GY_LOG(LightEnable, msg::Lamps)
#undef GY_LOG
  static void handlers(Handlers<ControlLog>& h) {
    h.on(msg::Forward, &ControlLog::go);
    h.on(msg::Backward, &ControlLog::go_back);
    h.on(msg::Left, &ControlLog::turnleft);
    h.on(msg::Right, &ControlLog::turnright);
    h.on(msg::Raise, &ControlLog::fun_up);
    h.on(msg::Lower, &ControlLog::fun_down);
    h.on(msg::FireHeld, &ControlLog::fire);
    h.on(msg::FireAltHeld, &ControlLog::fireEnd);
    h.on(msg::Lamps, &ControlLog::LightEnable);
  }
};

}  // namespace

TEST(EditorPlay, PlayDriveAndBackToTheEditor) {
  const fs::path data = fs::temp_directory_path() / ("gy-editor-play-" + std::to_string(::getpid()));
  fs::remove_all(data);
  {
    GameOptions o;
    o.headless = true;
    o.data_dir = data;
    Game game(o);
    std::string why;
    ASSERT_TRUE(game.load_scene(&why)) << why;
    auto editor = [&] { return game.scene().find_component<constructor>(); };
    auto root = [&] { return game.scene().find_with_tag(tag::Machine); };
    auto press = [&](std::string_view path) {
      std::string why;
      EXPECT_TRUE(game.ui().press(path, &why)) << path << ": " << why;
      game.frames(1);
    };
    game.frames(30);
    press("help_q/no");
    press("wats_new/ok");
    game.frames(120);
    ASSERT_EQ(editor()->state, "constructor");
    const size_t blocks = root()->get_all_in_children<menu_image>().size();
    ASSERT_GT(blocks, 4u) << "the starting car";

    // In removal, a tap on a steering wheel's tyre chooses the whole steering wheel.
    SceneObject* cam = game.scene().find_with_tag(tag::MainCamera);
    cam->send(msg::Destroy);
    ASSERT_EQ(editor()->state, "destroy");
    int tapped = 0;
    for (SceneObject* block : scene_index(*root())) {
      if (block->name != "rul_wheel") continue;
      SceneObject* tyre = block->find("owheel/axle/owheel");
      ASSERT_NE(tyre, nullptr);
      const Vec2 size = game.input().screen_size();
      const Vec3 p = Camera::main_of(game.scene())->world_to_screen_point(tyre->position(), int(size.x), int(size.y));
      const Vec2 at(p.x, size.y - p.y);
      if (editor()->pick(at) != tyre) continue;
      game.input().tap(at);
      game.frames(2);
      EXPECT_EQ(editor()->temp_obj.get(), block);
      ++tapped;
    }
    EXPECT_GT(tapped, 0) << "a steering tyre in view";
    cam->send(msg::Destroy);
    game.frames(2);
    ASSERT_EQ(editor()->state, "constructor");

    press(ui_path::PlayButton);
    ASSERT_EQ(editor()->state, "game");
    EXPECT_TRUE(fs::exists(game.services().data().saves() / "temp.rgm")) << "the working copy is written";
    EXPECT_FALSE(game.scene().find("GUI/constructor")->active_self());
    EXPECT_TRUE(game.scene().find("GUI/controls")->active_self());
    game.frames(1);
    EXPECT_EQ(count_named(*root(), "joint"), 0u) << "no anchors in play";
    EXPECT_FALSE(root()->get<RigidBody>()->is_kinematic);
    game.frames(60);  // it lands on its wheels

    // The up arrow drives forward while held.
    const Vec3 start = root()->position();
    game.input().key("up", true);
    game.frames(180);
    game.input().key("up", false);
    game.frames(1);
    EXPECT_FALSE(editor()->shop_part()->need_timer) << "the fuel drain stops with the key";
    EXPECT_GT(root()->position().z - start.z, 5.0f) << "the car drove forward";

    press("controls/editor");
    game.frames(200);
    ASSERT_EQ(editor()->state, "constructor") << "back in the editor";
    EXPECT_EQ(root()->get_all_in_children<menu_image>().size(), blocks) << "the machine as it was at the switch";
    EXPECT_LT(glm::length(root()->position() - Vec3(0, 1.2f, 0)), 0.01f);
    EXPECT_GT(count_named(*root(), "joint"), 0u);
  }
  fs::remove_all(data);
}

// The switch into play and back, on the shipped game with a painted working copy that has a
// custom button: only from building, in its order, every control forwarded as a press and a
// release, the speed slider, the lamp button, hiding the controls, and the editor afterwards
// showing exactly the machine that was built. Every fifth start of play asks for a full-screen
// advertisement.
TEST(EditorPlay, TheSwitchIntoPlayAndBackKeepsTheMachineAsBuilt) {
  const fs::path data = fs::temp_directory_path() / ("gy-editor-switch-" + std::to_string(::getpid()));
  fs::remove_all(data);
  {
    // The shipped starting car, painted block by block, with a custom button bound to a wheel.
    auto m = nrbf::read_machine_file(GEARYARD_SOURCE_DIR "/content/temp.rgm");
    ASSERT_TRUE(m) << m.message();
    const size_t n = static_cast<size_t>(m->obj_count);
    m->color_r = std::vector<float>(n), m->color_g = std::vector<float>(n), m->color_b = std::vector<float>(n);
    int wheel = -1;
    for (size_t i = 0; i < n; ++i) {
      (*m->color_r)[i] = 0.1f + 0.8f * float(i % 5) / 4, (*m->color_g)[i] = 0.3f, (*m->color_b)[i] = 0.9f - 0.1f * float(i % 7);
      const auto& name = (*m->object_tupe)[i];
      if (wheel < 0 && name && *name == "rul_wheel") wheel = static_cast<int>(i);
    }
    ASSERT_GE(wheel, 0);
    m->custom_buttons_count = 1;
    m->buttons = std::vector<nrbf::CustomButton>{{-300, 200, std::vector<int32_t>{wheel}, std::vector<int32_t>{1}, 2}};
    ASSERT_FALSE(nrbf::check_machine(*m));
    fs::create_directories(data / "saves1");
    ASSERT_TRUE(nrbf::write_machine_file(data / "saves1" / "temp.rgm", *m).ok());

    GameOptions o;
    o.headless = true;
    o.data_dir = data;
    Game game(o);
    // Past the editor starts at which the silver offer opens; every return from play is one.
    keys::set_int(game.services().settings(), keys::Delete, 1);
    keys::set_int(game.services().settings(), keys::Big, 100);
    std::string why;
    ASSERT_TRUE(game.load_scene(&why)) << why;
    auto editor = [&] { return game.scene().find_component<constructor>(); };
    auto root = [&] { return game.scene().find_with_tag(tag::Machine); };
    auto press = [&](std::string_view path) {
      std::string why;
      EXPECT_TRUE(game.ui().press(path, &why)) << path << ": " << why;
      game.frames(1);
    };
    // The machine record the editor writes at the switch into play.
    auto working_copy = [&] {
      auto w = nrbf::read_machine_file(data / "saves1" / "temp.rgm");
      EXPECT_TRUE(w) << w.message();
      return w ? nrbf::write_machine(*w) : std::vector<uint8_t>();
    };
    auto back_in_editor = [&] {
      for (int i = 0; i < 600 && !(editor() && editor()->state == "constructor" &&
                                   root()->get_all_in_children<menu_image>().size() + 1 >= n / 2);
           ++i)
        game.frames(1);
      game.frames(120);
      ASSERT_EQ(editor()->state, "constructor");
    };
    game.frames(30);
    press("help_q/no");
    press("wats_new/ok");
    back_in_editor();

    // Not from another state: in removal, Play does nothing.
    // The scene is made again when play is left: the camera is looked up each time.
    auto cam = [&] { return game.scene().find_with_tag(tag::MainCamera); };
    cam()->send(msg::Destroy);
    cam()->send(msg::StartPlay);
    EXPECT_EQ(editor()->state, "destroy");
    EXPECT_EQ(game.services().getCountAd(), 0);
    cam()->send(msg::Destroy);
    ASSERT_EQ(editor()->state, "constructor");

    std::vector<uint8_t> built;
    for (int start = 1; start <= 5; ++start) {
      SCOPED_TRACE("start of play " + std::to_string(start));
      // A preview is up when Play is pressed.
      for (SceneObject* a : scene_index(*root()))
        if (a->name == "joint") {
          editor()->show_preview_on(a);
          break;
        }
      ASSERT_NE(editor()->prewiev_object.get(), nullptr);
      press(ui_path::PlayButton);
      ASSERT_EQ(editor()->state, "game");
      EXPECT_EQ(editor()->prewiev_object.get(), nullptr) << "the preview is gone";
      // After play the editor shows the machine as built: the next switch writes the same record.
      if (start == 1) {
        built = working_copy();
        auto w = nrbf::read_machine_file(data / "saves1" / "temp.rgm");
        ASSERT_TRUE(w && w->buttons && w->color_r) << "the custom button and the colours are on the machine";
        EXPECT_EQ(w->buttons->size(), 1u);
        EXPECT_EQ((*w->buttons)[0].ico, 2);
      } else {
        EXPECT_EQ(working_copy(), built) << "colours and custom button included";
      }
      EXPECT_FALSE(game.scene().find("GUI/constructor")->active_self());
      EXPECT_TRUE(game.scene().find("GUI/controls")->active_self());
      EXPECT_FALSE(game.scene().find("GUI/recenter")->active_self());
      EXPECT_FALSE(root()->get<RigidBody>()->is_kinematic);
      EXPECT_EQ(count_named(*root(), "joint"), 0u) << "no anchors in play";
      EXPECT_EQ(game.services().video_ads_asked, start == 5 ? 1 : 0);
      EXPECT_EQ(game.services().getCountAd(), start % 5);
      if (start == 1) {
        // Each on-screen control is forwarded from the root, true on press and false on release.
        auto* log = root()->add<ControlLog>();
        const std::pair<const char*, std::string_view> controls[] = {
            {"controls/forward", msg::Forward}, {"controls/back", msg::Backward}, {"controls/left", msg::Left},
            {"controls/right", msg::Right},     {"controls/up", msg::Raise},      {"controls/down", msg::Lower}};
        for (auto [path, message] : controls) {
          log->got.clear();
          press(path);
          EXPECT_EQ(log->got, (std::vector<std::pair<std::string, bool>>{{std::string(message), true},
                                                                          {std::string(message), false}}))
              << path;
        }
        // The keys, pressed and released.
        for (auto [key, message] : {std::pair<const char*, std::string_view>{"up", msg::Forward}, {"space", msg::FireAltHeld}}) {
          log->got.clear();
          game.input().key(key, true);
          game.frames(1);
          game.input().key(key, false);
          game.frames(1);
          EXPECT_EQ(log->got, (std::vector<std::pair<std::string, bool>>{{std::string(message), true},
                                                                          {std::string(message), false}}))
              << key;
        }
        // The lamp button switches the lamps off, then on again.
        log->got.clear();
        press("controls/fari");
        EXPECT_FALSE(editor()->fari_state);
        cam()->send(msg::CloseNotYetNotice);
        press("controls/fari");
        cam()->send(msg::CloseNotYetNotice);
        EXPECT_EQ(log->got, (std::vector<std::pair<std::string, bool>>{{std::string(msg::Lamps), false},
                                                                        {std::string(msg::Lamps), true}}));
        // The speed slider sets the game's time scale.
        set_slider_value(game.scene().find("GUI/controls/time"), 0.5f);
        game.frames(2);
        EXPECT_FLOAT_EQ(game.scene().time_scale(), 0.5f);
        set_slider_value(game.scene().find("GUI/controls/time"), 1.0f);
        // Driving for a while: the car moves, then "DisableGameGui" hides the controls with the
        // custom button below them.
        game.input().key("up", true);
        game.frames(120);
        game.input().key("up", false);
        cam()->send(msg::ButtonStepDone);
        EXPECT_FALSE(game.scene().find("GUI/controls")->active_self());
        set_slider_value(game.scene().find("GUI/controls/time"), 1.5f);
        game.frames(1);
      }
      cam()->send(msg::BackToEditor);
      EXPECT_EQ(game.scene().time_scale(), 1.0f);
      back_in_editor();
    }
    EXPECT_EQ(game.services().getCountAd(), 0) << "the count starts again after the advertisement";
  }
  fs::remove_all(data);
}
