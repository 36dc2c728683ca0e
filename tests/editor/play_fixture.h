#pragma once
// An editor scene that plays like the game: physics, input, the interface and a headless
// renderer, a camera looking at a root body with six anchors, and a small catalogue of blocks
// with colliders, anchors and previews. Taps go through the Input at the screen point of a world
// position; windows' buttons are the named messages they send.
//
//   PlayFixture f("name");  f.start();           // first start, help declined, empty machine
//   SceneObject* a = f.place(0, f.anchor(f.root, {1, 0, 0}));
#include <gtest/gtest.h>

#include "editor/click_tester.h"
#include "editor/load_button.h"
#include "editor/ui_bridge.h"
#include "editor_fixture.h"
#include "model/catalogue/settings_keys.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "editor/messages.h"

namespace gy::test {

// Catalogue indices of the play catalogue.
enum PlayBlock { kBox = 0, kPlank = 1, kWheel = 2, kLamp = 3, kMotor = 4, kPlate = 5 };

struct PlayFixture : EditorFixture {
  PhysicsWorld physics{scene};
  Input input;
  ui::UiSystem ui{scene, &input};
  Renderer renderer{scene, nullptr};
  SceneObject* menu_button = nullptr;  // a real button on the editor panel, bottom-left

  explicit PlayFixture(const std::string& name, fs::path data = {}) : EditorFixture(name, std::move(data)) {
    scene.add_system(&input);
    scene.add_system(&ui);
    services->launch = false;
  }
  ~PlayFixture() {
    check_state_moves();
    scene.clear();
    scene.remove_system(&ui);
    scene.remove_system(&input);
  }

  // ---- templates ----

  static void add_box(SceneObject& o, Vec3 size, Color c, bool trigger = false, const char* shader = "lit") {
    o.add<MeshFilter>()->primitive = "box";
    o.get<MeshFilter>()->size = size;
    auto* r = o.add<MeshRenderer>();
    r->shader = shader;
    r->color = c;
    r->tint = c;
    auto* b = o.add<BoxCollider>();
    b->size = size;
    b->is_trigger = trigger;
  }

  static SceneObject* child(SceneObject& parent, const std::string& name, Vec3 pos = Vec3(0), Vec3 euler_deg = Vec3(0)) {
    auto c = std::make_shared<SceneObject>(name);
    c->set_local_position(pos);
    c->set_local_rotation(euler(euler_deg));
    c->set_parent(&parent, false);
    return c.get();
  }

  // Anchors one unit out on each face of a unit block; a block placed there grows along its
  // own y axis, away from the face.
  static void add_anchors(SceneObject& o, float d = 1) {
    const std::pair<Vec3, Vec3> faces[] = {{{0, d, 0}, {0, 0, 0}},   {{d, 0, 0}, {0, 0, 270}}, {{-d, 0, 0}, {0, 0, 90}},
                                           {{0, 0, d}, {90, 0, 0}}, {{0, 0, -d}, {270, 0, 0}}, {{0, -d, 0}, {180, 0, 0}}};
    for (auto& [p, e] : faces) {
      SceneObject* j = child(o, "joint", p, e);
      auto* b = j->add<BoxCollider>();
      b->size = Vec3(0.3f);
      b->is_trigger = true;
    }
  }

  std::shared_ptr<SceneObject> preview(const std::string& name, Vec3 size, int my_id) {
    auto p = std::make_shared<SceneObject>(name + "_prewiev");
    p->add<menu_image>()->my_id = my_id;
    add_box(*p, size * 0.9f, Color{0.2f, 0.8f, 0.3f, 0.5f}, true, "additive");
    scene.add_template(p);
    return p;
  }

  std::shared_ptr<SceneObject> block(const std::string& name, Vec3 size, Color c, int cat, bool free, int cost,
                                     bool silver = false) {
    auto t = std::make_shared<SceneObject>(name);
    auto* mi = t->add<menu_image>();
    mi->category_index = cat;
    mi->bayed = free;
    mi->silver = silver;
    mi->cost = cost;
    mi->my_id = static_cast<int>(catalogue.size());
    mi->img = name + "_icon";
    mi->obj_prewiev = preview(name, size, mi->my_id).get();
    add_box(*t, size, c);
    scene.add_template(t);
    catalogue.push_back(t);
    return t;
  }

  void make_catalogue() {
    auto box = block("box", Vec3(1), Color{0.8f, 0.6f, 0.3f, 1}, 0, true, 0);
    add_anchors(*box);
    // A long plank, three units along its x axis.
    auto plank = block("plank", Vec3(3, 1, 1), Color{0.6f, 0.4f, 0.2f, 1}, 0, true, 0);
    add_anchors(*plank);
    // A wheel: a mount, its moving part "owheel" with an anchor of its own, and a "Cube" trim.
    auto wheel = block("wheel", Vec3(0.6f, 0.4f, 0.6f), Color{0.3f, 0.3f, 0.3f, 1}, 1, true, 0);
    SceneObject* ow = child(*wheel, "owheel", {0, 0.5f, 0});
    add_box(*ow, Vec3(0.9f, 0.3f, 0.9f), Color{0.1f, 0.1f, 0.1f, 1});
    SceneObject* wj = child(*ow, "joint", {0, 0.7f, 0});
    wj->add<BoxCollider>()->size = Vec3(0.3f);
    wj->get<BoxCollider>()->is_trigger = true;
    SceneObject* cube = child(*wheel, "Cube", {0, -0.1f, 0});
    cube->add<MeshFilter>()->primitive = "box";
    cube->add<MeshRenderer>()->color = Color{0.9f, 0.9f, 0.9f, 1};
    // A lamp: its glass is an additive "owheel" with the light.
    auto lamp = block("lamp", Vec3(0.5f), Color{0.5f, 0.5f, 0.5f, 1}, 4, true, 0);
    SceneObject* glass = child(*lamp, "owheel", {0, 0.3f, 0});
    glass->add<MeshFilter>()->primitive = "sphere";
    auto* gr = glass->add<MeshRenderer>();
    gr->shader = "additive";
    gr->tint = Color{1, 1, 0.6f, 0.5f};
    glass->add<Light>()->color = Color{1, 1, 0.6f, 1};
    block("motor", Vec3(1), Color{0.2f, 0.2f, 0.8f, 1}, 2, false, 55);
    block("plate", Vec3(1, 0.2f, 1), Color{0.8f, 0.8f, 0.8f, 1}, 0, false, 0, true);
  }

  // ---- the interface ----

  SceneObject* widget(const std::string& p, Vec2 pos, Vec2 size) {
    SceneObject* o = path(gui, p);
    auto* r = o->add<ui::UiRect>();
    r->anchor_min = r->anchor_max = Vec2(0);
    r->pivot = Vec2(0);
    r->anchored_position = pos;
    r->size_delta = size;
    return o;
  }

  void make_gui() {
    gui = scene.create("GUI");
    gui->tag = "GUI";
    auto* canvas = gui->add<ui::Canvas>();
    canvas->scale_with_screen = false;  // canvas units are pixels
    gui->add<ui::UiRect>();
    const char* windows[] = {"help_q", "mes", "mech_load_error", "menu_window", "wats_new", "load_gui", "new_helps",
                             "save_gui", "share_menu", "send_cost", "sender_nick", "offer", "fuel_shop", "has_not_ad",
                             "recenter_help", "color_paint", "color_paint/palette", "constructor/no_silver_skin",
                             "constructor/true_bay_element", "constructor/true_bay_silver_skin", "constructor/no_money",
                             "constructor/shop", "constructor/remove_all_q", "constructor/build_1",
                             "constructor/send_ban", "constructor/send_ban_20", "constructor/obj_help",
                             "constructor/graphics", "constructor/del_help", "constructor/remove_all", "save_renamed"};
    for (const char* p : windows) path(gui, p)->set_active(false);
    for (const char* p : {"recenter", "controls", "load_gui/scroll/buttons", "constructor/elements", "constructor/play", "constructor/rot",
                          "constructor/rot_ten", "constructor/obj_img", "constructor/color_paint", "constructor/money"})
      path(gui, p);
    path(gui, "constructor")->add<click_tester>();
    for (const char* c : kCategoryNames) path(gui, std::string("constructor/elements/") + c + "/buttons");
    for (const char* p : {"constructor/money/Text", "recenter/Text", "constructor/build/Text", "constructor/destroy/Text",
                          "constructor/obj_help/Text", "offer/cost", "save_renamed/message"})
      path(gui, p)->add<ui::Text>();
    for (const char* p : {"constructor/fuel/ind", "controls/fuel/ind", "color_paint/palette/col",
                          "color_paint/color_buttons/col_ind"})
      path(gui, p)->add<ui::Image>();
    path(gui, "save_gui/Panel/name")->add<ui::InputField>();
    for (const char* s : {"r", "g", "b", "a"}) path(gui, std::string("color_paint/palette/") + s)->add<ui::Slider>();
    // Preset colours: each button's child "color" holds its colour.
    const std::pair<const char*, Color> presets[] = {{"red", {1, 0, 0, 1}}, {"blue", {0, 0, 1, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}};
    for (auto& [n, c] : presets) path(gui, std::string("color_paint/color_buttons/") + n + "/color")->add<ui::Image>()->color = c;
    // The palette picture: 200 x 200 units with its pivot at the bottom-left corner.
    SceneObject* pal = widget("color_paint/palette/pal", Vec2(900, 300), Vec2(200, 200));
    pal->add<ui::Image>();
    pal->add<ui::Button>()->on_press.calls = {"tag:MainCamera>PickColor"};
    // A real button of the editor panel in the bottom-left corner.
    menu_button = widget("constructor/menu", Vec2(0, 0), Vec2(100, 100));
    menu_button->add<ui::Image>();
    menu_button->add<ui::Button>();
  }

  std::shared_ptr<SceneObject> load_entry_template() {
    auto t = std::make_shared<SceneObject>("load_entry");
    t->add<load_button>();
    child(*t, "Text")->add<ui::Text>();
    child(*t, "Image")->add<ui::Image>();
    scene.add_template(t);
    return t;
  }

  // ---- the scene ----

  void build_play(bool write_default = true) {
    make_catalogue();
    auto button = std::make_shared<SceneObject>("palette_button");
    SceneObject* lock = child(*button, "lock");
    lock->set_active(false);
    child(*lock, "cost")->add<ui::Text>();
    child(*button, "Image")->add<ui::Image>();
    child(*button, "Text")->add<ui::Text>();
    scene.add_template(button);
    auto cbutton = std::make_shared<SceneObject>("custom");
    cbutton->add<custom_button_component>();
    cbutton->add<ui::UiRect>();
    scene.add_template(cbutton);
    auto entry = load_entry_template();
    make_gui();

    auto* loc = scene.create("localisation");
    loc->tag = "localize";
    auto* l = loc->add<localise>();
    l->English = {"zero", "Build", "Remove", "Share a picture"};
    l->English.resize(28);
    l->English[24] = "Building";
    l->English[25] = "Removing";
    l->English[26] = "Zoom";
    l->English[27] = "Back";
    l->English_units = {"Box", "Plank", "Wheel", "Lamp", "Motor", "Plate"};
    l->English_obj_helps = {"A plain box.", "A long plank.", "A wheel."};

    root = scene.create("root");
    root->tag = "Player";
    root->add<RigidBody>()->is_kinematic = true;
    add_box(*root, Vec3(1), Color{0.3f, 0.3f, 0.35f, 1});
    add_anchors(*root);

    if (write_default) write_machine(content_dir / "temp.rgm", {});

    cam = scene.create("Main Camera");
    cam->tag = "MainCamera";
    cam->set_pose(Vec3(2, 5, -9), look_rotation(Vec3(-2, -5, 9)));
    cam->add<Camera>();
    editor = add_editor(*cam);
    for (auto& t : catalogue) editor->objs.push_back(ObjRef(t.get()));
    editor->button_example = scene.template_named("palette_button");
    editor->custom_button = scene.template_named("custom");
    cam->get<library>()->load_button = entry.get();
    cam->get<shop>()->fuel_recovery_time = 600000;
    cam->get<shop>()->fuel_remove_time = 2000;
    scene.create_components(cam);
  }

  // First start with the help declined: the built-in (empty) machine, state "constructor".
  void start(bool first = true) {
    build_play();
    frames(20);
    if (first) {
      EXPECT_EQ(editor->state, "help_q");
      cam->send(msg::HelpNo);
    }
    frames(10);
    ASSERT_EQ(editor->state, "constructor");
  }

  // ---- playing ----

  Vec2 screen_of(Vec3 world) {
    const Vec2 size = input.screen_size();
    const Vec3 s = cam->get<Camera>()->world_to_screen_point(world, static_cast<int>(size.x), static_cast<int>(size.y));
    return Vec2(s.x, size.y - s.y);
  }
  void tap(Vec2 at) {
    input.tap(at);
    frames(2);
  }
  void tap(Vec3 world) { tap(screen_of(world)); }
  void click(Vec3 world) {
    input.mouse_move(screen_of(world));
    input.mouse_button(kMouseLeft, true);
    frames(1);
    input.mouse_button(kMouseLeft, false);
    frames(1);
  }

  // The anchor of `block` whose local position is `local`.
  static SceneObject* anchor(SceneObject* block, Vec3 local) {
    for (auto& c : block->children())
      if (c->name == "joint" && glm::length(c->local_position() - local) < 1e-3f) return c.get();
    return nullptr;
  }

  // Selects an entry, taps the anchor, waits for the verdict and presses the action button.
  // Returns the block placed there, or null.
  SceneObject* place(int index, SceneObject* at, int turns = 0) {
    cam->send(msg::SelectBlock, index);
    if (!at) return nullptr;
    tap(at->position());
    for (int i = 0; i < turns; ++i) cam->send(msg::TurnPreview);
    frames(12);  // the preview's verdict comes 0.1 s after it stands still
    SceneObject* parent = at->parent();
    const size_t before = parent->child_count();
    cam->send(msg::Place);
    frames(1);
    return parent->child_count() > before ? parent->child(parent->child_count() - 1) : nullptr;
  }

  // The first direct child of the root with this name.
  SceneObject* root_child(const std::string& name) {
    for (auto& c : root->children())
      if (c->name == name && !c->removal_pending()) return c.get();
    return nullptr;
  }

  std::vector<SceneObject*> blocks() {
    std::vector<SceneObject*> out;
    for (SceneObject* o : scene_index(*root))
      if (o->get<menu_image>()) out.push_back(o);
    return out;
  }
};

}  // namespace gy::test
