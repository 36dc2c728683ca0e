#include "app/state_report.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/game.h"
#include "editor/constructor.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/services.h"
#include "platform/storage/settings.h"

namespace gy {
namespace {

nlohmann::ordered_json vec(Vec3 v) {
  auto r = [](float f) { return std::isfinite(f) ? std::round(double(f) * 1000.0) / 1000.0 : 0.0; };
  return nlohmann::ordered_json::array({r(v.x), r(v.y), r(v.z)});
}

nlohmann::ordered_json machine_report(SceneObject* root) {
  nlohmann::ordered_json m = nlohmann::ordered_json::object();
  if (!root) return m;
  int blocks = 0;
  for (auto* b : root->get_all_in_children<menu_image>()) blocks += b->object() != root;
  // Mass-weighted centre and velocity of every body: what the player sees the machine do, even
  // after it has broken into pieces.
  float mass = 0;
  Vec3 centre(0), velocity(0);
  auto bodies = root->get_all_in_children<RigidBody>();
  for (auto* b : bodies) {
    const float w = b->mass > 0 ? b->mass : 1.0f;
    mass += w;
    centre += b->object()->position() * w;
    velocity += b->velocity() * w;
  }
  if (mass > 0) {
    centre /= mass;
    velocity /= mass;
  } else {
    centre = root->position();
  }
  m["blocks"] = blocks;
  m["bodies"] = bodies.size();
  m["position"] = vec(centre);
  m["velocity"] = vec(velocity);
  m["speed"] = std::round(double(glm::length(velocity)) * 1000.0) / 1000.0;
  m["forward"] = vec(root->forward());
  return m;
}

}  // namespace

std::string state_report(Game& game) {
  Scene& scene = game.scene();
  nlohmann::ordered_json r;
  r["frame"] = game.frame_count();
  r["time"] = std::round(scene.time() * 1000.0) / 1000.0;
  SceneObject* cam = scene.find_with_tag(tag::MainCamera);
  const constructor* editor = cam ? cam->get<constructor>() : nullptr;
  r["state"] = editor ? editor->state : "";
  Settings& settings = game.services().settings();
  r["money"] = settings.get_int(keys::Money.name);
  r["fuel"] = settings.get_text(keys::Fuel.name);
  r["machine"] = machine_report(scene.find_with_tag(tag::Machine));
  if (cam) r["camera"] = vec(cam->position());
  // The windows on screen: the interface root's shown children and, one level down, those of
  // the editor panel and the controls panel, by path.
  auto windows = nlohmann::ordered_json::array();
  if (SceneObject* gui = scene.find_with_tag(tag::Interface)) {
    for (const auto& w : gui->children())
      if (w->active_self()) windows.push_back(w->name);
  }
  r["windows"] = windows;
  return r.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace gy
