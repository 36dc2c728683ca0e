/*
 * Turns held controls into thrust at a nozzle and keeps the particle effects in step with it.
 * on_create finds the nozzle and its effects, NewParent moves the nozzle to the body to be pushed,
 * and the message handlers set fly. fixed_update reads fly together with can_fire, so a handler
 * call takes effect at the next physics tick.
 */
#include "machine/force.h"

#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/services/services.h"

namespace gy {

void force::handlers(Handlers<force>& h) {
  h.on(msg::Assemble, &force::NewParent);
  h.on(msg::FireHeld, &force::fire);
  h.on(msg::FireAltHeld, &force::fireEnd);
  h.on(msg::CustomControl, &force::custom);
  h.on(msg::CustomDrive, &force::custom_go);
}

void force::fields(FieldVisitor& f) {
  f("fly_force", fly_force);
  f("can_fire", can_fire);
  f("custon_control", custon_control);
}

void force::on_create() {
  turbina = obj().find(gy::part::Nozzle);
  // Flame and smoke are searched below the nozzle, so it must be found first.
  part = turbina ? turbina->find(gy::part::Flame) : nullptr;
  smoke = turbina ? turbina->find(gy::part::Smoke) : nullptr;
}

RigidBody* force::body() const { return real_parent ? real_parent->get<RigidBody>() : nullptr; }

ParticleSystem* force::flame() const { return part ? part->get<ParticleSystem>() : nullptr; }

ParticleSystem* force::smoke_trail() const {
  // Inactive smoke counts as absent, which keeps it from being played before NewParent switches it
  // on.
  return smoke && smoke->active_self() ? smoke->get<ParticleSystem>() : nullptr;
}

void force::NewParent() {
  // Taken before the block moves under the machine root; read later, it would give the wrong body
  // to push.
  SceneObject* top = obj().top();
  real_parent = top;
  if (turbina) turbina->set_parent(top, true);
  if (SceneObject* root = scene().find_with_tag(tag::Machine)) obj().set_parent(root, true);
  if (turbina) turbina->send(msg::Assemble);
  if (smoke) smoke->set_active(true);
}

void force::fire(bool on) {
  if (Services* s = scene().services()) s->log("fire");
  // Once a custom button has taken over, the ordinary fire controls leave fly alone and custom_go
  // alone decides.
  if (!custon_control) fly = on;
}

void force::fireEnd(bool on) {
  if (!custon_control) fly = on;
}

void force::custom(bool on) {
  if (Services* s = scene().services()) s->log(std::string("custom ") + (on ? "True" : "False"));
  custon_control = on;
}

// A control button drives it in either direction: any non-zero direction is thrust.
void force::custom_go(int v) { fly = v != 0; }

void force::fixed_update(float) {
  if (!real_parent) return;
  RigidBody* b = body();
  const bool on = fly && can_fire && b && turbina;
  if (on) {
    const Vec3 at = part ? part->position() : turbina->position();
    // Applied at the flame instead of the centre of mass, so an off-centre thruster also turns the
    // body.
    b->add_force_at_position(-turbina->forward() * fly_force, at);
  }
  for (ParticleSystem* fx : {flame(), smoke_trail()}) {
    if (!fx) continue;
    // Checking is_playing first means play and stop are called on a change only, not every tick.
    if (on && !fx->is_playing()) fx->play();
    if (!on && fx->is_playing()) fx->stop();  // what is out fades on its own
  }
}

void force::update(float) {
  if (!turbina) scene().remove(object());
}

}  // namespace gy
