// A restless player on the shipped interface: from the editor, tap a random control that is on
// screen and on top (now and then a random spot of the machine), again and again, and after every
// tap check that the player is not stuck, that the editor's state matches the windows on screen,
// and, at the end, that no control was pressed again and again without ever doing or saying
// anything. Seeded, so a failure replays: it reports the seed and the taps that led there.
//   GEARYARD_RESTLESS_STEPS=N (default 1000) and GEARYARD_RESTLESS_SEED=S (default 11) for longer
//   or other runs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/constructor.h"
#include "machine/orbit_camera.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/services/services.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "tests/support/shipped_game.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"

using namespace gy;

namespace {

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// The window that each state shows; in that state it must be on screen.
const std::map<std::string, std::string> kStateWindow = {
    {"help_q", "help_q"},
    {"help", "new_helps"},
    {"constructor", "constructor"},
    {"destroy", "constructor/del_help"},
    {"remove_all", "constructor/remove_all_q"},
    {"cant_build", "constructor/build_1"},
    {"menu", "menu_window"},
    {"save", "save_gui"},
    {"load", "load_gui"},
    {"mes", "mes"},
    {"graphics", "constructor/graphics"},
    {"obj_help", "constructor/obj_help"},
    {"color_paint", "color_paint"},
    {"recenter", "recenter_help"},
    {"controls_q", "controls_q"},
    {"create_button", "create_button"},
    {"add_objs_to_button", "create_button_select_obj"},
    {"change_objs_rotation", "create_button_rot_obj"},
    {"select_ico", "create_button_ico"},
    {"delete_button", "destroy_button_help"},
    {"delay_select_obj", "delay_select_obj_help"},
    {"delay_control", "delay_controler"},
    {"true_bai_item", "constructor/true_bay_element"},
    {"no_money", "constructor/no_money"},
    {"shop", "constructor/shop"},
    {"true_bay_silver_skin", "constructor/true_bay_silver_skin"},
    {"no_silver_skin", "constructor/no_silver_skin"},
    {"send_q", "send_cost"},
    {"ban_20", "constructor/send_ban_20"},
    {"input_constructor_name", "sender_nick"},
    {"user_mechs", "users_mechs"},
    {"game", "controls"},
};

// The menu stays open under what it opens.
bool menu_may_stay(const std::string& state) {
  return state == "save" || state == "load" || state == "mes" || state == "send_q" || state == "input_constructor_name";
}

struct Restless : test_support::ShippedGame {
  std::mt19937 rng;
  std::vector<std::string> taps;  // what was tapped, in order

  explicit Restless(unsigned seed) : ShippedGame("restless"), rng(seed) {}

  constructor* ed() { return game->scene().find_component<constructor>(); }
  // Whether a block of the machine answers what the drive control at `path` sends; true for any
  // other path.
  bool machine_answers(const std::string& path) {
    static const std::map<std::string, std::string> sent = {
        {"controls/forward", "go"},   {"controls/back", "go_back"}, {"controls/left", "turnleft"},
        {"controls/right", "turnright"}, {"controls/up", "fun_up"}, {"controls/down", "fun_down"}};
    auto it = sent.find(path);
    SceneObject* root = game->scene().find_with_tag(tag::Machine);
    if (it == sent.end() || !root) return true;
    for (SceneObject* o : scene_index(*root))
      for (const auto& c : o->components())
        if (c->handles(it->second)) return true;
    return false;
  }
  SceneObject* gui_root() { return game->ui().root(); }
  bool shown(const std::string& path) {
    SceneObject* g = gui_root();
    SceneObject* o = g ? g->find(path) : nullptr;
    return o && o->active_in_hierarchy();
  }

  static std::string path_below(SceneObject* o, SceneObject* top) {
    std::string p;
    for (; o && o != top; o = o->parent()) p = p.empty() ? o->name : o->name + "/" + p;
    return p;
  }

  static bool below(SceneObject* o, SceneObject* top) {
    for (; o; o = o->parent())
      if (o == top) return true;
    return false;
  }

  // A button leaves the game (quits, or opens a page outside it): the player is gone, not stuck.
  static bool leaves_the_game(const ui::Button& b) {
    for (const std::string& c : b.on_click.calls)
      for (const char* away : {">QuitGame", ">RateGame", ">RateUs", ">OpenSite", ">OpenRulezz", ">ShareImage"})
        if (c.find(away) != std::string::npos) return true;
    return false;
  }

  // The buttons a finger can reach now: shown, taking input, and on top at their centre.
  std::vector<ui::Button*> reachable() {
    std::vector<ui::Button*> out;
    SceneObject* g = gui_root();
    if (!g) return out;
    game->ui().layout();
    const Vec2 screen = game->input().screen_size();
    for (ui::Button* b : g->get_all_in_children<ui::Button>()) {
      if (!b->look.interactable || !b->is_active_and_enabled()) continue;
      auto* r = b->obj().get<ui::UiRect>();
      if (!r || !r->laid_out()) continue;
      const Vec2 c = r->rect().center();
      if (c.x < 0 || c.y < 0 || c.x >= screen.x || c.y >= screen.y) continue;
      SceneObject* top = game->ui().widget_at(c);
      if (top && below(top, b->object())) out.push_back(b);
    }
    return out;
  }

  // A tap; returns what the screen showed while the finger was down (a held control answers then).
  std::string tap_at(Vec2 p, int hold = 1) {
    game->input().touch_begin(0, p);
    game->frames(hold);
    const std::string held = look();
    game->input().touch_end(0, p);
    game->frames(1);
    return held;
  }

  // Everything a tap may change that a player would see.
  std::string look() {
    std::ostringstream s;
    constructor* e = ed();
    if (e) {
      s << e->state << "|" << e->obj_index << "|" << (e->prewiev_object ? 1 : 0);
      if (e->prewiev_object) {
        const Quat q = e->prewiev_object->rotation();
        const Vec3 p = e->prewiev_object->position();
        s << "@" << int(p.x * 100) << "," << int(p.y * 100) << "," << int(p.z * 100) << "/" << int(q.x * 1000) << ","
          << int(q.y * 1000) << "," << int(q.z * 1000);
      }
      s << "|" << (e->temp_obj ? e->temp_obj->name : "-");
    }
    if (SceneObject* root = game->scene().find_with_tag(tag::Machine)) {
      s << "|blocks " << scene_index(*root).size();
      for (SceneObject* o : scene_index(*root)) {  // turning parts: a steered wheel, a hinge
        const Quat q = o->rotation();
        s << " " << int(q.x * 100) << int(q.y * 100) << int(q.z * 100);
      }
      const Vec3 p = root->position();
      s << "|at " << int(p.x * 10) << "," << int(p.y * 10) << "," << int(p.z * 10);
    }
    if (auto* rig = game->scene().find_component<orbit_camera>()) s << "|cam " << (rig->target ? rig->target->name : "-");
    if (SceneObject* g = gui_root()) {
      for (ui::UiRect* r : g->get_all_in_children<ui::UiRect>()) {
        SceneObject* o = r->object();
        s << "\n" << path_below(o, g);
        // A text that flashes (a step's prompt when the player says ready too early) answers too.
        if (auto* t = o->get<ui::Text>())
          s << " '" << t->text << "' " << int(t->color.r * 255) << "," << int(t->color.g * 255) << ","
            << int(t->color.b * 255);
        if (auto* i = o->get<ui::Image>())
          s << " [" << i->sprite << " " << int(i->color.r * 255) << "," << int(i->color.g * 255) << ","
            << int(i->color.b * 255) << "]";
      }
    }
    return s.str();
  }

  std::string trail() const {
    std::string t;
    for (const std::string& x : taps) t += "  " + x + "\n";
    return t;
  }
};

}  // namespace

TEST(RestlessPlayer, RandomTapsNeverLeaveThePlayerStuck) {
  const int steps = env_int("GEARYARD_RESTLESS_STEPS", 1000);
  const unsigned seed = static_cast<unsigned>(env_int("GEARYARD_RESTLESS_SEED", 11));
  Restless run(seed);
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  std::map<std::string, int> pressed_for_nothing;
  std::set<std::string> did_something;
  const std::string context = "seed " + std::to_string(seed) + ", taps so far:\n";

  for (int step = 0; step < steps; ++step) {
    constructor* e = run.ed();
    ASSERT_NE(e, nullptr);
    std::vector<ui::Button*> buttons = run.reachable();
    std::erase_if(buttons, [](ui::Button* b) { return Restless::leaves_the_game(*b); });
    ASSERT_FALSE(buttons.empty()) << "stuck in \"" << e->state << "\": no control on screen to tap; " << context
                                  << run.trail();
    const std::string before = run.look();
    const std::string was = e->state;
    std::string what;
    const bool on_machine = (e->state == "constructor" || e->state == "destroy" || e->state == "color_paint") &&
                            std::uniform_int_distribution<int>(0, 5)(run.rng) == 0;
    if (on_machine) {
      // A tap on the machine: one of its parts or anchors, where it shows on screen.
      SceneObject* root = run.game->scene().find_with_tag(tag::Machine);
      std::vector<SceneObject*> parts = root ? scene_index(*root) : std::vector<SceneObject*>{};
      SceneObject* part = parts.empty() ? nullptr : parts[std::uniform_int_distribution<size_t>(0, parts.size() - 1)(run.rng)];
      const Vec2 size = run.game->input().screen_size();
      const Vec3 sp = part ? Camera::main_of(run.game->scene())->world_to_screen_point(part->position(), int(size.x), int(size.y))
                           : Vec3(-1);
      const Vec2 at(sp.x, size.y - sp.y);
      if (part && sp.z > 0 && sp.x > 0 && sp.y > 0 && sp.x < size.x && sp.y < size.y && !run.game->ui().widget_at(at)) {
        what = "the machine's " + part->name;
        run.tap_at(at);
      }
    }
    if (what.empty() && (e->state == "constructor" || e->state == "menu") &&
        std::uniform_int_distribution<int>(0, 24)(run.rng) == 0) {
      // Now and then a machine from the shared list arrives, as the online exchange hands it over:
      // sometimes its file is there, sometimes it is gone already (a second tap on its row).
      const auto file = run.game->services().data().saves() / "tempory_user_mech.rgm";
      const bool there = std::uniform_int_distribution<int>(0, 1)(run.rng) == 0;
      if (there) {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(GEARYARD_SOURCE_DIR "/content/temp.rgm", file,
                                   std::filesystem::copy_options::overwrite_existing);
      }
      what = there ? "a downloaded machine" : "a downloaded machine whose file is gone";
      run.game->scene().find_with_tag(tag::MainCamera)->send(msg::Load, std::string("tempory_user_mech"));
      run.game->frames(1);
    }
    std::string path, held;
    if (what.empty()) {
      ui::Button* b = buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(run.rng)];
      path = Restless::path_below(b->object(), run.gui_root());
      what = path;
      // A control that acts while held (a drive control) is held a moment, as a player would.
      held = run.tap_at(b->obj().get<ui::UiRect>()->rect().center(), b->on_press.calls.empty() ? 1 : 20);
    }
    run.taps.push_back(what + "  (in \"" + was + "\")");
    run.game->frames(30);  // loading a machine, saving and the like take a moment
    // The shared list's splash stands over everything while its request runs: a player waits.
    for (int waited = 0; run.shown("loading_splash") && waited < 400; ++waited) {
      run.game->frames(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // its answer comes in real time
    }
    ASSERT_FALSE(run.game->services().quit_requested()) << "the game ended; " << context << run.trail();

    // The state matches what is on screen.
    e = run.ed();
    ASSERT_NE(e, nullptr);
    auto want = kStateWindow.find(e->state);
    ASSERT_NE(want, kStateWindow.end()) << "state \"" << e->state << "\" has no window; " << context << run.trail();
    // The shared list's panel stays hidden when its database cannot be reached; the error says so.
    const bool list_failed = e->state == "user_mechs" && run.shown("connect_error");
    ASSERT_TRUE(list_failed || run.shown(want->second)) << "state \"" << e->state << "\" but its window " << want->second
                                         << " is not on screen; " << context << run.trail();
    // ...and no window of another state is left open.
    for (const auto& [other, window] : kStateWindow) {
      if (other == e->state || window == "constructor" || window == "menu_window") continue;
      if (e->state == "remove_all" && other == "destroy") continue;  // the question is asked in removal
      // A new button is placed on the controls panel, and buttons are deleted there.
      if (other == "game" && (e->state == "create_button" || e->state == "change_objs_rotation" ||
                              e->state == "select_ico" || e->state == "delete_button"))
        continue;
      ASSERT_FALSE(run.shown(window)) << window << " is open in \"" << e->state << "\"; " << context << run.trail();
    }
    if (e->state != "menu" && !menu_may_stay(e->state)) {
      ASSERT_FALSE(run.shown("menu_window")) << "the menu is open in \"" << e->state << "\"; " << context << run.trail();
    }

    // A drive control can do nothing on a machine without a block it drives (random taps often
    // leave just the root or a few lamps): that is no dead end.
    if (!path.empty() && was == "game" && !run.machine_answers(path)) path.clear();
    // While a button is made or deleted the controls panel is where it goes; its fixed controls
    // drive only in play.
    if (!path.empty() && was != "game" && path.rfind("controls/", 0) == 0) path.clear();
    if (!path.empty()) {
      if (run.look() != before || held != before)
        did_something.insert(path);
      else
        ++pressed_for_nothing[path];
    }
  }
  // A control tapped again and again that never did or said anything is a dead end.
  std::string dead;
  for (const auto& [path, n] : pressed_for_nothing)
    if (n >= 2 && !did_something.count(path)) dead += "  " + path + " (" + std::to_string(n) + " taps)\n";
  EXPECT_EQ(dead, "") << "controls that never answered; seed " << seed;
}
