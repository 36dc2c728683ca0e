/*
 * Flies an arrow straight towards where the machine stood when the arrow was made, without
 * following it. The flag `col` means still in flight: a strike clears it, which stops both
 * movement and further hits. The arrow is removed when its flight time runs out, or 3 s after it
 * strikes.
 */
#include "world/strela.h"

#include <cmath>

#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "world/world_names.h"

namespace gy {

void strela::on_create() {
  obj().name = part::Arrow;
  body = obj().get<RigidBody>();
  collid = obj().get_in_children<Collider>();
  aud = obj().get<AudioSource>();
  player = scene().find_with_tag(tag::Machine);
  if (player) direct = player->position() - obj().position();
  // A direction of almost no length cannot be normalized.
  if (glm::length(direct) < 1e-4f) direct = obj().forward();
  const Vec3 d = glm::normalize(direct);
  const float yaw = glm::degrees(std::atan2(d.x, d.z));
  // A positive turn about x tips the nose down, hence the minus: d.y = 0.5 gives −30 degrees. The
  // clamp keeps rounding from pushing asin out of its range.
  const float pitch = -glm::degrees(std::asin(std::clamp(d.y, -1.0f, 1.0f)));
  obj().set_rotation(euler(Vec3(pitch, yaw, 0)));
}

void strela::update(float dt) {
  if (!col) return;
  obj().translate(glm::normalize(direct) * speed * dt);
  age_ += dt;
  if (age_ > flight_time) scene().remove(&obj());
}

namespace {
// Zones and other triggers are no target: an arrow flies through them.
bool only_triggers(const SceneObject& o) {
  // Stays false for an object without colliders, which therefore counts as a target.
  bool any = false;
  for (auto& c : o.components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && !c->dead_) {
      if (!col->is_trigger) return false;
      any = true;
    }
  return any;
}
}  // namespace

void strela::on_trigger_enter(SceneObject* other) {
  if (!col || !other || other->name == part::Arrow || only_triggers(*other)) return;
  col = false;
  if (aud) aud->play();
  // A struck anchor passes the damage to its parent, though the arrow still sticks to the anchor.
  SceneObject* struck = other->name == part::Anchor && other->parent() ? other->parent() : other;
  struck->send(msg::Damage, 1);
  if (collid) obj().remove_component(collid);
  if (body) obj().remove_component(body);
  collid = nullptr;
  body = nullptr;
  // It sticks where it struck and goes with it.
  obj().set_parent(other, true);
  scene().remove_after(&obj(), 3);
}

}  // namespace gy
