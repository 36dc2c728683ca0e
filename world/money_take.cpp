#include "world/money_take.h"

#include <cmath>
#include <string>

#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/animator.h"
#include "platform/ui/text.h"
#include "world/rewards.h"
#include "world/world_names.h"
#include "world/world_tally.h"

namespace gy {

// ---- the coin ----

void money_take::on_create() { main_cam = scene().find_with_tag(tag::MainCamera); }

void money_take::on_trigger_enter(SceneObject* other) {
  if (!can || !other) return;
  // Only a physics object collects: the machine or anything it throws; scenery does not.
  if (!other->top()->get<RigidBody>()) return;
  can = false;
  if (main_cam) main_cam->send(msg::AddMoney, money);
  world_tally::count(scene(), deed::CoinsTaken);
  scene().remove(&obj());
}

// ---- the scatterer ----

void money_picker::on_create() {
  PhysicsWorld* physics = PhysicsWorld::of(scene());
  if (!money || !physics) return;
  std::mt19937 rng(static_cast<uint32_t>(seed));
  std::uniform_real_distribution<float> unit(0, 1);
  const float h = obj().position().y;
  for (int i = 0; i < count; ++i) {
    // Uniform over the disc: the square root spreads the radii so the rim is not thinned out.
    const float r = radius * std::sqrt(unit(rng)), a = unit(rng) * 6.2831853f;
    RaycastHit hit;
    if (!physics->raycast({r * std::cos(a), h, r * std::sin(a)}, {0, -1, 0}, kRayLength, kAllLayers, &hit,
                          QueryTriggers::Ignore))
      continue;
    scene().spawn(*money, hit.point + Vec3(0, kLift, 0), identity_quat());
    ++spawned;
  }
}

// ---- the counter ----

void add_money::handlers(Handlers<add_money>& h) { h.on(msg::AddMoney, &add_money::AddMoney); }

void add_money::on_create() {
  anim = obj().get<Animator>();
  if (SceneObject* t = obj().find(part::CounterText)) txt = t->get<ui::Text>();
  aud = obj().get<AudioSource>();
}

void add_money::AddMoney(int m) {
  // A new count starts from 0 on the label, not from nothing or the last count's figure.
  if (!can_zero && txt) txt->text = std::to_string(moneys);
  moneys_to_add += m;
  can_zero = true;
  if (anim) anim->set_bool(anim::ShowCounter, true);
  world_tally::count(scene(), deed::MoneyEarned, m);
}

void add_money::update(float dt) {
  if (moneys < moneys_to_add) {
    sec += dt;
    if (sec >= range) {
      sec = 0;
      ++moneys;
      if (txt) txt->text = std::to_string(moneys);
      if (aud) {
        aud->play_one_shot(aud->clip());
        aud->pitch += 0.01f;
      }
    }
  } else if (can_zero) {
    can_zero = false;
    sec = 0;
    moneys = 0;
    moneys_to_add = 0;
    if (aud) aud->pitch = 1;
    if (anim) anim->set_bool(anim::ShowCounter, false);
  }
}

}  // namespace gy
