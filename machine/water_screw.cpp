#include "machine/water_screw.h"

#include <cmath>

#include "machine/messages.h"
#include "machine/water_object.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void water_screw::handlers(Handlers<water_screw>& h) {
  h.on(msg::Assemble, &water_screw::NewParent);
  h.on(msg::Forward, &water_screw::go);
  h.on(msg::Backward, &water_screw::go_back);
  h.on(msg::Left, &water_screw::turnleft);
  h.on(msg::Right, &water_screw::turnright);
}

void water_screw::fields(FieldVisitor& f) {
  f("force", force);
  f("turn_share", turn_share);
  f("keel", keel);
  f("reach", reach);
  f("speed", speed);
}

void water_screw::on_create() {
  root_transform = scene().find_with_tag(tag::Machine);
  owheel = obj().find(part::MovingPart);
  has_water = water_surface(scene(), &water_level);
  water = scene().find_with_tag(tag::Water);
}

void water_screw::NewParent() {
  root_body = obj().top();
  game = true;
}

// A release ends only the direction it started, so holding both and letting one go keeps the other.
void water_screw::go(bool on) { drive = on ? 1 : (drive == 1 ? 0 : drive); }
void water_screw::go_back(bool on) { drive = on ? -1 : (drive == -1 ? 0 : drive); }
void water_screw::turnleft(bool on) { turn = on ? -1 : (turn == -1 ? 0 : turn); }
void water_screw::turnright(bool on) { turn = on ? 1 : (turn == 1 ? 0 : turn); }

RigidBody* water_screw::body() const { return root_body ? root_body->get<RigidBody>() : nullptr; }

bool water_screw::in_water() const {
  const SceneObject* s = owheel ? owheel.get() : &obj();
  return has_water && s->position().y - reach < water_level && water_covers(water.get(), s->position());
}

Vec3 water_screw::thrust() const {
  const RigidBody* b = body();
  if (!b || (drive == 0 && turn == 0)) return Vec3(0);
  const SceneObject* frame = root_transform ? root_transform.get() : root_body.get();
  // The machine's forward and right, level with the water.
  Vec3 fwd = frame->forward();
  fwd.y = 0;
  if (glm::length(fwd) < 1e-3f) return Vec3(0);
  fwd = glm::normalize(fwd);
  const Vec3 right(fwd.z, 0, -fwd.x);
  Vec3 push = fwd * float(drive) * force;
  if (turn != 0) {
    // Sideways at the screw, the way that turns the machine about its centre of mass: a screw
    // behind the middle swings the stern out, one ahead of it pulls the bow round.
    const SceneObject* s = owheel ? owheel.get() : &obj();
    const float ahead = glm::dot(s->position() - b->world_center_of_mass(), fwd);
    const float side = ahead >= 0 ? 1.0f : -1.0f;
    push += right * (float(turn) * side * turn_share * force);
  }
  return push;
}

void water_screw::fixed_update(float) {
  if (!game) return;
  RigidBody* b = body();
  if (!b || b->is_kinematic || !in_water()) return;
  const Vec3 at = owheel ? owheel->position() : obj().position();
  const SceneObject* frame = root_transform ? root_transform.get() : root_body.get();
  const Vec3 right = frame->right();
  const Vec3 push = thrust() - right * (glm::dot(b->point_velocity(at), right) * keel * b->mass);
  b->add_force_at_position(push, at);
}

void water_screw::update(float dt) {
  if (!game || !owheel || (drive == 0 && turn == 0)) return;
  const float turns = speed * dt * (drive < 0 ? -1.0f : 1.0f);
  owheel->set_local_rotation(owheel->local_rotation() * glm::angleAxis(glm::radians(turns), Vec3(0, 1, 0)));
}

}  // namespace gy
