/*
 * Wears down a castle part's energy with each hit and breaks the part up once it is zero or less,
 * `des` turning away later calls. The pieces' bodies are gathered on creation, so the break only
 * has to free the pieces, push them outward from the part's position and remove what is left.
 */
#include "world/castle_destroyer.h"

#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "world/messages.h"
#include "world/rewards.h"
#include "world/world_names.h"
#include "world/world_tally.h"

namespace gy {

void castle_destroyer::handlers(Handlers<castle_destroyer>& h) { h.on(msg::HitByShot, &castle_destroyer::AddDamage); }

void castle_destroyer::on_create() {
  if (SceneObject* pieces = obj().find(part::Pieces)) bodies = pieces->get_all_in_children<RigidBody>(true);
  col = obj().get<Collider>();
  rend = obj().get<MeshRenderer>();
  if (obj().find(part::TurretHead)) {
    head_dess[0] = obj().find(part::BarrelPieces);
    head_dess[1] = obj().find(part::HeadPieces);
  }
  analit = scene().find_with_tag(tag::Analytics);
}

void castle_destroyer::AddDamage(int d) {
  energy -= d;
  if (energy <= 0) destroy_castle();
}

void castle_destroyer::destroy_castle() {
  if (des) return;
  if (analit) analit->send(msg::analytics::Event, std::string("CastelDestroyed:") + obj().name);
  des = true;
  pay_reward(scene(), money);
  world_tally::count(scene(), deed::CastlesDestroyed);
  const Vec3 at = obj().position();
  if (SceneObject* pieces = obj().find(part::Pieces)) {
    // Shown and detached before the part is removed at the end, so that the pieces stay in the
    // scene without it. The push further down comes after this, when they are already active.
    pieces->set_active(true);
    pieces->set_parent(nullptr);
  }
  for (const ObjRef& h : head_dess)
    if (h) {
      h->set_active(true);
      h->set_parent(nullptr);
    }
  for (RigidBody* b : bodies) b->add_explosion_force(kBlast, at, kBlastRadius);
  scene().remove(&obj());
}

}  // namespace gy
