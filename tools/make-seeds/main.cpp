// Builds the seed machines of the shared database in the running game, the way a player builds
// them: choose a block in the palette (buying it when it is locked), show its preview on an
// anchor, build, paint, point the camera, and save through the editor's save dialog, which writes
// saves1/NAME.rgm and the window picture saves1/NAME.jpg. Each saved machine is then loaded back
// and checked, and both files are copied to the output folder.
//   make-seeds OUT_DIR [NAME...]     (a display is needed: the picture is a window capture)
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/game.h"
#include "editor/constructor.h"
#include "editor/library.h"
#include "editor/painter.h"
#include "editor/ui_bridge.h"
#include "machine/orbit_camera.h"
#include "model/catalogue/menu_image.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/services.h"
#include "platform/ui/ui_system.h"
#include "editor/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

// The game's data folder of this run, removed on the way out whatever happens.
fs::path g_data;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "make-seeds: %s\n", why.c_str());
  std::error_code ec;
  if (!g_data.empty()) fs::remove_all(g_data, ec);
  std::exit(1);
}

Color hex(const char* s) {
  unsigned v = 0;
  std::sscanf(s + 1, "%6x", &v);
  return Color{((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
}

// Directions in the world: up, down, the two sides, the front and the back.
const Vec3 kTop{0, 1, 0}, kBottom{0, -1, 0}, kRight{1, 0, 0}, kLeft{-1, 0, 0}, kFront{0, 0, 1}, kBack{0, 0, -1};

// The part count of publishing: the root and every active object below it but anchors, moving
// parts and bodies.
int publish_parts(SceneObject& root) {
  int n = 0;
  for (SceneObject* o : scene_index(root))
    if (o->active_in_hierarchy() && o->name != "joint" && o->name != "owheel" && o->name != "body") ++n;
  return n;
}

int block_count(SceneObject& root) { return static_cast<int>(root.get_all_in_children<menu_image>().size()); }

struct Options {
  int turns = 0;  // presses of the 90-degree turn (about the block's up axis)
  int tilts = 0;  // presses of the 10-degree tilt (about the block's x axis)
  std::optional<Color> colour;
};

class Seeder {
 public:
  Seeder(Game& game, const fs::path& data) : game_(game), data_(data) {
    editor_ = game.scene().find_component<constructor>();
    rig_ = game.scene().find_component<orbit_camera>();
    root_ = game.scene().find_with_tag(tag::Machine);
    if (!editor_ || !rig_ || !root_) fail("the editor scene has no editor, camera rig or root");
  }

  constructor& editor() { return *editor_; }
  SceneObject* root() { return root_; }

  void frames(int n) { game_.frames(n); }
  void send(std::string_view message, const Arg& arg = {}) { game_.scene().find_with_tag(tag::MainCamera)->send(message, arg); }
  void press(std::string_view path) {
    std::string why;
    if (!game_.ui().press(path, &why)) fail("cannot press " + std::string(path) + ": " + why);
    frames(1);
  }
  void expect_state(const std::string& want, const std::string& during) {
    if (editor_->state != want) fail(during + ": the editor is in \"" + editor_->state + "\", not \"" + want + "\"");
  }

  // The first start: no help, close what is new, and wait for the default machine.
  void first_start() {
    frames(30);
    expect_state("help_q", "first start");
    press("help_q/no");
    press("wats_new/ok");
    frames(120);
    expect_state("constructor", "first start");
    // Enough money for every block the machines need, and the silver set (the hover fan, the
    // jet) as the rewarded offer grants it.
    send(msg::TakeMoney, 100000);
    send(msg::UnlockSilver);
    frames(1);
  }

  // Removal mode, remove everything, back to building.
  void clear() {
    send(msg::Destroy);
    send(msg::AskRemoveAll);
    send(msg::RemoveAll);
    send(msg::Destroy);
    frames(3);
    expect_state("constructor", "clearing the machine");
    to_paint_.clear();
    if (block_count(*root_) != 0) fail("the machine is not empty after removing everything");
  }

  // Selects the palette entry of `key`, buying it first when it is locked.
  void select(const std::string& key) {
    int index = -1;
    for (size_t i = 0; i < editor_->objs.size(); ++i)
      if (editor_->objs[i] && editor_->objs[i]->name == key) index = static_cast<int>(i);
    if (index < 0) fail("no block \"" + key + "\" in the catalogue");
    send(msg::SelectBlock, index);
    if (editor_->state == "true_bai_item") {
      send(msg::ConfirmUnlock);
      frames(1);
    }
    if (editor_->state == "true_bay_silver_skin") fail("\"" + key + "\" needs the silver set");
    expect_state("constructor", "selecting " + key);
    if (editor_->obj.get() != editor_->objs[static_cast<size_t>(index)].get()) fail("\"" + key + "\" is not selected");
  }

  // The nearest anchor of `on` (or of its moving part) straight out from it along the world
  // direction `dir`: every block is turned to stand on its anchor, so its own axes vary.
  SceneObject* anchor(SceneObject* on, Vec3 dir) {
    std::vector<SceneObject*> owners{on};
    if (SceneObject* w = on->find("owheel")) owners.push_back(w);
    SceneObject* best = nullptr;
    float best_len = 1e9f;
    for (SceneObject* o : owners)
      for (auto& c : o->children()) {
        if (c->name != "joint") continue;
        const Vec3 d = c->position() - on->position();
        const float len = glm::length(d);
        if (len > 1e-3f && glm::dot(d, dir) > 0.95f * len && len < best_len) best = c.get(), best_len = len;
      }
    return best;
  }

  // Builds `key` on the anchor of `on` toward `at`, turned as asked; returns the new block.
  SceneObject* put(const std::string& key, SceneObject* on, Vec3 at, Options opt = {}) {
    select(key);
    SceneObject* a = anchor(on, at);
    if (!a) fail("no anchor for " + key + " on " + on->name);
    editor_->show_preview_on(a);
    for (int i = 0; i < opt.turns; ++i) send(msg::TurnPreview);
    for (int i = 0; i < opt.tilts; ++i) send(msg::TiltPreviewTen);
    // The preview's tester gives its verdict a moment after the preview last moved.
    for (int i = 0; i < 240 && !editor_->can_create; ++i) frames(1);
    if (!editor_->prewiev_object) fail("no preview for " + key);
    if (!editor_->can_create) fail(key + " on " + on->name + " overlaps " + overlapped());
    SceneObject* parent = a->parent();
    std::vector<SceneObject*> before;
    for (auto& c : parent->children()) before.push_back(c.get());
    press("constructor/build");
    SceneObject* made = nullptr;
    for (auto& c : parent->children())
      if (c->name == key && std::find(before.begin(), before.end(), c.get()) == before.end()) made = c.get();
    if (!made) fail(key + " was not built");
    if (opt.colour) to_paint_.push_back({made, *opt.colour});
    return made;
  }

  // What the preview's collider meets, for the refusal message.
  std::string overlapped() {
    std::string out;
    SceneObject* preview = editor_->prewiev_object.get();
    const Collider* mine = preview ? preview->get<Collider>() : nullptr;
    if (!mine) return "the machine";
    std::vector<Collider*> all;
    for (auto& r : game_.scene().roots())
      for (Collider* c : r->get_all_in_children<Collider>()) all.push_back(c);
    for (Collider* c : all) {
      SceneObject* o = c->object();
      if (o == preview || o->is_descendant_of(preview) || o->name == "joint") continue;
      if (c->bounds().intersects(mine->bounds()))
        out += (out.empty() ? "" : ", ") + o->name + (o->parent() ? " of " + o->parent()->name : "");
    }
    return out.empty() ? "the machine" : out;
  }

  void colour(SceneObject* block, Color c) { to_paint_.push_back({block, c}); }

  // The painting window: each colour set on the sliders, then the block painted.
  void paint() {
    send(msg::OpenPainting);
    expect_state("color_paint", "painting");
    painter& brush = *editor_->painter_part();
    for (auto& [block, c] : to_paint_) {
      brush.color_p = c;
      set_slider_value(brush.color_r.get(), c.r);
      set_slider_value(brush.color_g.get(), c.g);
      set_slider_value(brush.color_b.get(), c.b);
      set_slider_value(brush.color_a.get(), 1);
      brush.old_a_value = 1;
      brush.paint_pick(block);
      frames(1);
    }
    send(msg::ClosePainting);
    expect_state("constructor", "painting");
  }

  // The machine's extent on the screen (pixels, origin top-left); false when a part is behind
  // the camera.
  bool screen_extent(Vec2& lo, Vec2& hi) {
    const Camera* cam = Camera::main_of(game_.scene());
    const Vec2 size = game_.input().screen_size();
    lo = Vec2(1e9f), hi = Vec2(-1e9f);
    for (MeshRenderer* r : root_->get_all_in_children<MeshRenderer>()) {
      const Bounds b = r->world_bounds();
      if (b.empty()) continue;
      for (int i = 0; i < 8; ++i) {
        const Vec3 c((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
        const Vec3 p = cam->world_to_screen_point(c, int(size.x), int(size.y));
        if (p.z <= 0) return false;
        lo = glm::min(lo, Vec2(p)), hi = glm::max(hi, Vec2(p));
      }
    }
    return true;
  }

  // Points the orbit camera at the machine from the given angles, as close as keeps every part
  // inside the picture with a margin, the machine in the middle.
  void point_camera(float pitch, float yaw, float margin = 0.07f) {
    Bounds all;
    for (MeshRenderer* r : root_->get_all_in_children<MeshRenderer>()) all.encapsulate(r->world_bounds());
    if (!focus_) focus_ = game_.scene().create("seed_camera_focus");
    focus_->set_position(all.center());
    rig_->NewTarget(focus_);
    rig_->angle = Vec3(pitch, yaw, 0);
    rig_->dist = Vec3(0, 0, rig_->max_dist);
    const Camera* cam = Camera::main_of(game_.scene());
    const Vec2 size = game_.input().screen_size();
    for (int round = 0; round < 4; ++round) {
      // The nearest distance that keeps the machine inside the margins...
      for (float d = rig_->min_dist; d <= rig_->max_dist; d += 0.1f) {
        rig_->dist.z = d;
        frames(2);
        Vec2 lo, hi;
        if (screen_extent(lo, hi) && lo.x > size.x * margin && hi.x < size.x * (1 - margin) && lo.y > size.y * margin &&
            hi.y < size.y * (1 - margin))
          break;
      }
      // ...then the point under the middle of its extent becomes the camera's target.
      Vec2 lo, hi;
      if (!screen_extent(lo, hi)) break;
      const Ray ray = cam->screen_point_to_ray((lo + hi) * 0.5f, int(size.x), int(size.y));
      const Vec3 f = focus_->position();
      focus_->set_position(ray.origin + ray.direction * glm::dot(f - ray.origin, ray.direction));
      frames(2);
    }
    frames(20);
  }

  // The game's own publishing check: the machine is big enough to be offered for sending.
  void check_publishable(const std::string& name) {
    send(msg::PublishAllowed, true);
    if (editor_->state != "send_q") fail(name + " would not be offered for publishing (state " + editor_->state + ")");
    send(msg::CancelPublish);
    frames(1);
  }

  // The menu, Save, the name typed, Return.
  void save(const std::string& name) {
    press(ui_path::MenuButton);
    expect_state("menu", "opening the menu");
    send(msg::OpenSave, false);
    expect_state("save", "opening the save dialog");
    set_input_text(editor_->library_part()->input.get(), name);
    send(msg::SaveNameEntered);
    for (int i = 0; i < 60 && editor_->state != "constructor"; ++i) frames(1);
    expect_state("constructor", "saving " + name);
    for (const char* ext : {".rgm", ".jpg"})
      if (!fs::is_regular_file(data_ / "saves1" / (name + ext))) fail("the game did not write " + name + ext);
  }

  // Loads a saved machine in the editor; its blocks and part count must come back.
  void check_loads(const std::string& name, int blocks, int parts) {
    send(msg::Load, name);
    frames(3);  // the machine on the stage is removed at the end of a frame
    for (int i = 0; i < 600 && (editor_->state != "constructor" || block_count(*root_) < blocks); ++i) frames(1);
    frames(5);
    if (editor_->load_mech_error && editor_->load_mech_error->active_self()) fail(name + " does not load back");
    if (block_count(*root_) != blocks || publish_parts(*root_) != parts)
      fail(name + " loads back with " + std::to_string(block_count(*root_)) + " blocks and " +
           std::to_string(publish_parts(*root_)) + " parts, not " + std::to_string(blocks) + " and " +
           std::to_string(parts));
  }

 private:
  Game& game_;
  fs::path data_;
  constructor* editor_ = nullptr;
  orbit_camera* rig_ = nullptr;
  SceneObject* root_ = nullptr;
  SceneObject* focus_ = nullptr;
  std::vector<std::pair<SceneObject*, Color>> to_paint_;
};

struct Seed {
  const char* name;
  float pitch, yaw;  // camera angles of the picture
  std::function<void(Seeder&)> build;
};

Options paint(const char* colour) { return Options{0, 0, hex(colour)}; }

// The same block on the right and on the left of `on`: a pair of wheels, of wings.
void both_sides(Seeder& s, const char* key, SceneObject* on, const Options& opt = {}) {
  for (Vec3 side : {kRight, kLeft}) s.put(key, on, side, opt);
}

// The usual start of a machine: the root painted `root_colour`, and a block of `key` in the body
// colour before it and one behind it.
struct Chassis {
  SceneObject* root;
  SceneObject* front;
  SceneObject* back;
};
Chassis chassis(Seeder& s, const char* key, const char* body, const char* root_colour) {
  SceneObject* r = s.root();
  s.colour(r, hex(root_colour));
  SceneObject* front = s.put(key, r, kFront, paint(body));
  return {r, front, s.put(key, r, kBack, paint(body))};
}

// ---- the machines; the front is +z ----

void dune_buggy(Seeder& s) {
  const char* body = "#d8382e";
  SceneObject* r = s.root();
  s.colour(r, hex("#2b2b30"));
  SceneObject* f1 = s.put("box", r, kFront, paint(body));
  SceneObject* f2 = s.put("box", f1, kFront, paint(body));
  SceneObject* b1 = s.put("box", r, kBack, paint(body));
  SceneObject* b2 = s.put("box", b1, kBack, paint(body));
  both_sides(s, "rul_wheel", f2);
  both_sides(s, "wheel", b2);
  s.put("half_box", f2, kTop, paint(body));
  s.put("lamp", f2, kFront);
  s.put("plank", r, kTop, paint("#2b2b30"));
  s.put("half_box", b1, kTop, paint("#2b2b30"));
  s.put("small_wheel", b2, kBack);  // the spare
}

void big_hauler(Seeder& s) {
  const char* frame = "#3a3f47";
  auto [r, f1, b1] = chassis(s, "metal_box", frame, frame);
  SceneObject* b2 = s.put("metal_box", b1, kBack, paint(frame));
  for (SceneObject* axle : {f1, b2}) {
    both_sides(s, "big_wheel", axle);
  }
  SceneObject* cab = s.put("box", f1, kTop, paint("#2f6fd0"));
  s.put("plank", cab, kTop, paint("#f4f4f4"));
  s.put("lamp", f1, kFront);
  s.put("lamp", cab, kFront);
  SceneObject* crate = nullptr;
  for (SceneObject* under : {r, b1, b2}) crate = s.put("box", under, kTop, paint("#f0a030"));
  s.put("column", crate, kTop, paint("#c0c4ca"));
}

void catamaran(Seeder& s) {
  const char* deck = "#f4f4f4";
  auto [r, f1, b1] = chassis(s, "box", deck, deck);
  both_sides(s, "pontoon", r);
  s.put("hull", f1, kFront, paint("#2a5db0"));
  s.put("water_screw", b1, kBack);
  s.put("plank", f1, kTop, paint("#c8964e"));
  s.put("plank", b1, kTop, paint("#c8964e"));
  SceneObject* cabin = s.put("box", r, kTop, paint("#2a5db0"));
  s.put("plank", cabin, kTop, paint("#d8382e"));
}

void sky_glider(Seeder& s) {
  const char* hull = "#f4f4f4";
  auto [r, f1, b1] = chassis(s, "box", hull, "#2a5db0");
  SceneObject* b2 = s.put("box", b1, kBack, paint(hull));
  s.put("propeller", f1, kFront);
  // A wing on a side anchor reaches out flat; one on top stands upright as the fin.
  both_sides(s, "wing", r, paint("#d8382e"));
  s.put("wing", b2, kTop, paint("#d8382e"));
  SceneObject* gear = s.put("half_box", f1, kBottom, paint("#3a3f47"));
  both_sides(s, "small_wheel", gear);
}

void cannon_cart(Seeder& s) {
  const char* wood = "#8a5a2c";
  auto [r, f1, b1] = chassis(s, "box", wood, wood);
  SceneObject* b2 = s.put("box", b1, kBack, paint(wood));
  for (SceneObject* axle : {f1, b2}) {
    both_sides(s, "wheel", axle);
  }
  s.put("cannon", r, kTop);
  s.put("bomb", b1, kTop);
  s.put("bomb", b2, kTop);
  s.put("gun", f1, kTop);
}

void spike_crawler(Seeder& s) {
  const char* armour = "#5a6b3a";
  SceneObject* r = s.root();
  s.colour(r, hex(armour));
  SceneObject* f1 = s.put("metal_box", r, kFront, paint(armour));
  SceneObject* f2 = s.put("metal_box", f1, kFront, paint(armour));
  SceneObject* b1 = s.put("metal_box", r, kBack, paint(armour));
  SceneObject* b2 = s.put("metal_box", b1, kBack, paint(armour));
  for (SceneObject* axle : {f2, f1, r, b1, b2}) {
    both_sides(s, "small_wheel", axle);
  }
  s.put("spike", f2, kFront);
  s.put("spike", f2, kTop);
  s.put("spike", b2, kBack);
  s.put("spike", b2, kTop);
  // A weapon aims along its forward, which is the machine's forward only on a top anchor: on the
  // turret's front the flamethrower would point down, its nozzle through the box below.
  SceneObject* turret = s.put("metal_box", r, kTop, paint("#46552c"));
  s.put("flamethrower", turret, kTop);
  s.put("spike", turret, kBack);
}

// A truck with a lifting arm: a hinge on top, an arm of three boxes reaching forward off the
// drum; "up" lifts the arm.
void crane(Seeder& s) {
  const char* body = "#f0b020";
  auto [r, f1, b1] = chassis(s, "box", body, "#3a3f47");
  for (SceneObject* axle : {f1, b1}) {
    both_sides(s, "wheel", axle);
  }
  SceneObject* hinge = s.put("hinge", r, kTop);
  SceneObject* arm = s.put("box", hinge, kTop, paint("#3a3f47"));
  for (int i = 0; i < 2; ++i) arm = s.put("box", arm, kFront, paint(body));
  s.put("lamp", f1, kFront);
  s.put("lamp", b1, kBack);
}

// A cart with a piston on its front that pushes what is ahead of it, and one on top that lifts a
// plank; "up" pushes both out.
void piston_press(Seeder& s) {
  const char* body = "#2f6fd0";
  SceneObject* r = s.root();
  s.colour(r, hex(body));
  SceneObject* f1 = s.put("metal_box", r, kFront, paint(body));
  SceneObject* b1 = s.put("box", r, kBack, paint(body));
  for (SceneObject* axle : {f1, b1}) {
    both_sides(s, "wheel", axle);
  }
  SceneObject* ram = s.put("piston", f1, kFront);
  s.put("plank", ram, kFront, paint("#d8382e"));
  SceneObject* lift = s.put("piston", r, kTop);
  s.put("plank", lift, kTop, paint("#f4f4f4"));
  s.put("half_box", b1, kTop, paint("#3a3f47"));
}

// A buggy whose four wheels stand on springs on the sides of its boxes.
void sprung_buggy(Seeder& s) {
  const char* body = "#2aa05a";
  auto [r, f1, b1] = chassis(s, "box", body, "#2b2b30");
  for (SceneObject* axle : {f1, b1})
    for (Vec3 side : {kRight, kLeft}) s.put("wheel", s.put("spring", axle, side), side);
  s.put("plank", r, kTop, paint(body));
  s.put("half_box", f1, kTop, paint("#2b2b30"));
  s.put("lamp", f1, kFront);
}

// A boat of four hulls about its middle (each hull alone carries it, so more would throw it
// about) and a water screw behind, with a cabin and its lamps on top; anything taller makes it
// top-heavy and it capsizes.
void hull_boat(Seeder& s) {
  const char* hull = "#2a5db0";
  SceneObject* r = s.root();
  s.colour(r, hex("#f4f4f4"));
  for (Vec3 side : {kRight, kLeft, kFront}) s.put("hull", r, side, paint(hull));
  SceneObject* stern = s.put("hull", r, kBack, paint(hull));
  s.put("water_screw", stern, kBack);
  SceneObject* cabin = s.put("box", r, kTop, paint("#d8382e"));
  for (Vec3 side : {kFront, kBack, kRight, kLeft}) s.put("lamp", cabin, side);
}

// A plane on wheels: wings on the sides of its cabin, a fin, and a thruster behind; Fire takes it
// off.
void jet_plane(Seeder& s) {
  const char* body = "#f4f4f4";
  auto [r, f1, b1] = chassis(s, "box", body, "#d8382e");
  both_sides(s, "rul_wheel", f1);
  both_sides(s, "wheel", b1);
  SceneObject* cabin = s.put("box", r, kTop, paint("#2a5db0"));
  both_sides(s, "wing", cabin, paint("#d8382e"));
  s.put("thruster", b1, kBack);
}

// A car that floats on two hover fans under its ends, over the ground and over the lake.
void hover_car(Seeder& s) {
  const char* body = "#8a3ad0";
  auto [r, f1, b1] = chassis(s, "box", body, "#2b2b30");
  for (SceneObject* axle : {f1, b1}) {
    both_sides(s, "wheel", axle);
    s.put("fan", axle, kBottom);
    s.put("half_box", axle, kTop, paint("#2b2b30"));
  }
  SceneObject* cabin = s.put("box", r, kTop, paint("#f0a030"));
  s.put("plank", cabin, kTop, paint(body));
  s.put("lamp", f1, kFront);
  s.put("lamp", b1, kBack);
}

// A car that flies on two rotors on its roof, one of each hand so their twists cancel: Up climbs,
// let go it hovers, Down brings it back to its wheels; a thruster behind pushes it along.
void rotor_craft(Seeder& s) {
  const char* body = "#2a9d8f";
  auto [r, f1, b1] = chassis(s, "box", body, "#2b2b30");
  both_sides(s, "rul_wheel", f1);
  both_sides(s, "wheel", b1);
  s.put("propeller", f1, kTop);
  s.put("left_propeller", b1, kTop);
  s.put("plank", r, kTop, paint("#f0a030"));  // low, so the vanes turn clear above it
  s.put("lamp", f1, kFront);
  s.put("thruster", b1, kBack);
}

const std::vector<Seed>& seeds() {
  static const std::vector<Seed> all = {
      {"Dune Buggy", -30, 40, dune_buggy},     {"Big Hauler", -18, 35, big_hauler},
      {"Catamaran", -25, 40, catamaran},       {"Sky Glider", -28, 45, sky_glider},
      {"Cannon Cart", -22, 35, cannon_cart},   {"Spike Crawler", -22, 40, spike_crawler},
      {"Crane Truck", -25, 50, crane},         {"Piston Press", -25, 40, piston_press},
      {"Sprung Buggy", -22, 40, sprung_buggy}, {"Hull Boat", -28, 40, hull_boat},
      {"Jet Plane", -25, 45, jet_plane},       {"Hover Car", -15, 40, hover_car},
      {"Rotor Craft", -25, 40, rotor_craft},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make-seeds OUT_DIR [NAME...]\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) fail("no DISPLAY: the pictures are captures of the game window");
  const fs::path out = argv[1];
  std::vector<std::string> wanted(argv + 2, argv + argc);
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) fail("cannot make " + out.string() + ": " + ec.message());

  const fs::path data = fs::temp_directory_path() / ("gearyard-make-seeds-" + std::to_string(::getpid()));
  fs::remove_all(data, ec);
  g_data = data;
  GameOptions o;
  o.headless = false;
  o.data_dir = data;
  o.width = 1250;  // the saved picture is 500 x 300: the same shape
  o.height = 750;
  int code = 0;
  {
    Game game(o);
    std::string why;
    if (!game.load_scene(&why)) fail("cannot load the game: " + why);
    Seeder s(game, data);
    s.first_start();
    struct Made {
      std::string name;
      int blocks, parts;
    };
    std::vector<Made> made;
    for (const Seed& seed : seeds()) {
      if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), seed.name) == wanted.end()) continue;
      s.clear();
      seed.build(s);
      s.paint();
      const int blocks = block_count(*s.root()), parts = publish_parts(*s.root());
      s.check_publishable(seed.name);
      s.point_camera(seed.pitch, seed.yaw);
      s.save(seed.name);
      made.push_back({seed.name, blocks, parts});
    }
    for (const Made& m : made) {
      s.check_loads(m.name, m.blocks, m.parts);
      for (const char* ext : {".rgm", ".jpg"})
        if (!fs::copy_file(data / "saves1" / (m.name + ext), out / (m.name + ext), fs::copy_options::overwrite_existing,
                           ec))
          code = 1, std::fprintf(stderr, "make-seeds: cannot copy %s%s: %s\n", m.name.c_str(), ext, ec.message().c_str());
      std::printf("%-16s %3d blocks %3d parts\n", m.name.c_str(), m.blocks, m.parts);
    }
  }
  fs::remove_all(data, ec);
  return code;
}
