// Builds the starting machine a new player finds in the editor, the way the editor itself places
// blocks (a copy of the template at an anchor, made a child of the anchor's parent), and writes
// its record as JSON for `gearyard-machine pack`.
//   make-default-machine CONTENT_DIR OUT.json
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/game.h"
#include "model/catalogue/machine_capture.h"
#include "model/catalogue/menu_image.h"
#include "platform/render/mesh_renderer.h"
#include "model/nrbf/json.h"
#include "platform/content/loader.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "model/catalogue/scene_names.h"

using namespace gy;

namespace {

// The anchor of `block` at the given local position (rounded), or null.
SceneObject* anchor_at(SceneObject* block, Vec3 local) {
  for (auto& c : block->children())
    if (c->name == part::Anchor && glm::length(c->local_position() - local) < 0.01f) return c.get();
  return nullptr;
}

SceneObject* place(Scene& scene, const std::string& name, SceneObject* on, Vec3 anchor_local) {
  SceneObject* a = anchor_at(on, anchor_local);
  SceneObject* t = scene.template_named(name);
  if (!a || !t) {
    std::fprintf(stderr, "cannot place %s\n", name.c_str());
    std::exit(1);
  }
  SceneObject* b = scene.spawn(*t, a->position(), a->rotation(), nullptr);
  b->set_parent(a->parent(), true);
  return b;
}

// Reads each object's colour the way the editor keeps it: the tint of an additive material, else
// the main colour.
struct RendererColours : PaintAccess {
  std::optional<Color> captured_colour(const SceneObject& o) const override {
    auto* r = o.get<MeshRenderer>();
    if (!r) return std::nullopt;
    return r->shared_material()->visible_color();
  }
  void restore_colour(SceneObject&, Color) override {}
  void set_plain_material(SceneObject&, const std::string&) override {}
  void share_lit_materials(SceneObject&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-default-machine CONTENT_DIR OUT.json\n");
    return 2;
  }
  register_game_components();
  const auto data = std::filesystem::temp_directory_path() / "gearyard-make-default";
  Services services({data, argv[1], true});
  Scene scene;
  scene.set_services(&services);
  ContentLoader loader(services.resources(), scene);
  try {
    loader.load_scene("scene.json");
  } catch (const ContentError& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  }
  SceneObject* root = scene.find_with_tag(tag::Machine);
  // A small car: a three-box chassis along z, steering wheels in front, driving wheels behind.
  SceneObject* front = place(scene, "box", root, {0, 0, 1});
  SceneObject* back = place(scene, "box", root, {0, 0, -1});
  place(scene, "rul_wheel", front, {1, 0, 0});
  place(scene, "rul_wheel", front, {-1, 0, 0});
  place(scene, "wheel", back, {1, 0, 0});
  place(scene, "wheel", back, {-1, 0, 0});
  place(scene, "plank", root, {0, 1, 0});
  for (auto* o : scene_index(*root))
    if (auto* mi = o->get<menu_image>()) mi->block_id = kNoDeviceId;
  RendererColours colours;
  const nrbf::machine m = capture_machine(*root, {}, &colours);
  std::ofstream out(argv[2]);
  out << nrbf::machine_to_json(m).dump(1) << "\n";
  scene.clear();
  std::filesystem::remove_all(data);
  return out ? 0 : 1;
}
