#include "world/enemy_spawn.h"

#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "world/ai.h"
#include "world/messages.h"

namespace gy {

namespace {
constexpr float kNotUnder = 3;  // world units
}  // namespace

void EnemySpawn::handlers(Handlers<EnemySpawn>& h) {
  h.on(msg::GoblinDied, &EnemySpawn::IamDead);
  h.on(msg::StartPlay, &EnemySpawn::StartGame);
}

void EnemySpawn::on_create() {
  player = scene().find_with_tag(tag::Machine);
  dice_.seed_from(obj());
  // The spawn points are markers only: they are not drawn.
  spawm_points.clear();
  for (MeshFilter* m : obj().get_all_in_children<MeshFilter>(true)) {
    spawm_points.emplace_back(m->object());
    if (auto* r = m->object()->get<MeshRenderer>()) r->enabled = false;
  }
}

void EnemySpawn::on_trigger_enter(SceneObject* other) {
  if (!other || other->top()->tag != tag::Machine) return;
  enemys_max = zone_limit;
  StartGame();
}

void EnemySpawn::on_trigger_exit(SceneObject* other) {
  if (!other || other->top()->tag != tag::Machine) return;
  enemys_max = 0;
}

void EnemySpawn::IamDead() {
  if (enemys_count < 0) return;
  --enemys_count;
  StartGame();
}

void EnemySpawn::StartGame() { start_routine(spawning()); }

Routine EnemySpawn::spawning() {
  if (!can_spawn) co_return;
  can_spawn = false;
  while (enemys_count < enemys_max) {
    std::vector<SceneObject*> points;
    for (auto& p : spawm_points)
      if (p) points.push_back(p.get());
    std::vector<SceneObject*> templates;
    for (auto& t : enemys)
      if (t) templates.push_back(t.get());
    if (points.empty() || templates.empty()) break;  // nothing to spawn, or nowhere
    point_pos = dice_.pick(points)->position();
    enemy_spawn = dice_.pick(templates);
    if (!player) player = scene().find_with_tag(tag::Machine);
    // A goblin that came out of the ground under the machine would shove it about: a point the
    // machine stands on waits like one out of reach.
    const float d = player ? glm::distance(player->position(), point_pos) : 1e9f;
    if (d < reach && d > kNotUnder) {
      ++enemys_count;
      if (inst_effect) scene().spawn(*inst_effect, point_pos, Quat(1, 0, 0, 0));
      SceneObject* goblin = scene().spawn(*enemy_spawn, point_pos, Quat(1, 0, 0, 0));
      // Its deaths come back to this spawner, whichever camp it belongs to.
      if (goblin)
        if (auto* g = goblin->get<ai>()) g->respawner = &obj();
      co_await wait(2);
      co_await wait(0.1);
    } else {
      co_await wait(0.1);
    }
  }
  can_spawn = true;
}

}  // namespace gy
