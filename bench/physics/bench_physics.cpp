// Physics figures: the cost of a physics tick for a field of jointed machines, and of ray and
// sphere casts against a large machine standing on terrain. Prints figures; it checks nothing.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/core/scene.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

using namespace gy;
using Timer = std::chrono::steady_clock;

namespace {

double seconds_since(Timer::time_point t) { return std::chrono::duration<double>(Timer::now() - t).count(); }

// A deterministic stream of numbers in [0, 1).
struct Lcg {
  uint32_t s = 12345;
  float next() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) * (1.0f / 16777216.0f);
  }
};

SceneObject* slab(Scene& s, Vec3 pos, Vec3 size) {
  SceneObject* o = s.create("ground");
  o->set_position(pos);
  o->add<BoxCollider>()->size = size;
  return o;
}

// A body of five boxes: a plus shape (chassis) or a star about x (wheel).
SceneObject* five_box_body(Scene& s, const char* name, Vec3 pos, float mass, bool wheel) {
  SceneObject* o = s.create(name);
  o->set_position(pos);
  for (int i = 0; i < 5; ++i) {
    SceneObject* part = s.create("box", o);
    auto* c = part->add<BoxCollider>();
    if (wheel) {
      part->set_local_rotation(angle_axis(36.0f * i, {1, 0, 0}));
      c->size = {0.3f, 0.9f, 0.25f};
    } else {
      static const Vec3 at[5] = {{0, 0, 0}, {0.9f, 0, 0}, {-0.9f, 0, 0}, {0, 0, 0.9f}, {0, 0, -0.9f}};
      part->set_local_position(at[i]);
      c->size = {0.9f, 0.4f, 0.9f};
    }
  }
  auto* rb = o->add<RigidBody>();
  rb->mass = mass;
  rb->max_angular_velocity = 20;
  return o;
}

ConfigurableJoint* locked_six_axis(SceneObject* o, SceneObject* to) {
  auto* j = o->add<ConfigurableJoint>();
  j->connected_body = to;
  j->axis = {1, 0, 0};
  j->secondary_axis = {0, 1, 0};
  j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
  j->angular_x_motion = j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
  return j;
}

// 20 machines: a chassis and two wheels each (60 bodies of 5 boxes). Every wheel has a driven
// hinge and a sprung six-axis suspension (40 + 40); the chassis are coupled in a train by
// six-axis joints with soft linear limits (20, the first one to the world).
void jointed_field() {
  Scene scene;
  PhysicsWorld physics(scene);
  slab(scene, {0, -0.5f, 0}, {400, 1, 400});
  SceneObject* previous = nullptr;
  int hinges = 0, six = 0;
  for (int m = 0; m < 20; ++m) {
    const float z = m * 4.0f;
    SceneObject* chassis = five_box_body(scene, "chassis", {0, 1.4f, z}, 5, false);
    for (float x : {-1.7f, 1.7f}) {
      SceneObject* wheel = five_box_body(scene, "wheel", {x, 0.5f, z}, 1, true);
      auto* h = wheel->add<HingeJoint>();
      h->connected_body = chassis;
      h->axis = {1, 0, 0};
      h->use_motor = true;
      h->motor = {120, 40};
      ++hinges;
      auto* s = locked_six_axis(wheel, chassis);
      s->angular_x_motion = JointMotion::Free;
      s->y_motion = JointMotion::Limited;
      s->linear_limit = {0.05f, 0, 0};
      s->linear_limit_spring = {800, 20};
      ++six;
    }
    auto* c = locked_six_axis(chassis, previous);
    c->x_motion = c->y_motion = c->z_motion = JointMotion::Limited;
    c->angular_x_motion = c->angular_y_motion = c->angular_z_motion = JointMotion::Free;
    c->linear_limit = {previous ? 0.6f : 50.0f, 0, 0};
    c->linear_limit_spring = {200, 10};
    if (!previous) c->x_motion = c->z_motion = JointMotion::Free;
    ++six;
    previous = chassis;
  }
  scene.run_frames(50, 0.02f);  // settle and warm up
  const auto t = Timer::now();
  const int ticks = 500;
  scene.run_frames(ticks, 0.02f);
  const double ms = seconds_since(t) * 1000 / ticks;
  const auto st = physics.stats();
  std::printf("jointed field: %d bodies (300 boxes), %d six-axis + %d hinge joints, %d contact pairs\n", st.bodies, six,
              hinges, st.contact_pairs);
  std::printf("  %.3f ms per physics tick over %d ticks (goal < 1.5 ms)\n", ms, ticks);
}

// A machine of 200 blocks on a body, standing on hilly terrain, and casts around it.
void casts() {
  Scene scene;
  PhysicsWorld physics(scene);
  const int n = 64;
  const float cell = 2;
  auto height = [](float x, float z) { return 1.5f * std::sin(x * 0.15f) * std::cos(z * 0.11f); };
  {
    MeshData m;
    const float half = n * cell * 0.5f;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x) {
        const float px = x * cell - half, pz = z * cell - half;
        m.vertices.push_back({px, height(px, pz), pz});
      }
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        const int a = z * (n + 1) + x;
        m.triangles.insert(m.triangles.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
      }
    SceneObject* terrain = scene.create("terrain");
    terrain->add<MeshCollider>()->set_mesh(std::make_shared<MeshData>(std::move(m)));
  }
  SceneObject* root = scene.create("root");
  root->set_position({0, 4, 0});
  for (int i = 0; i < 200; ++i) {
    SceneObject* b = scene.create("block", root);
    b->set_local_position({float(i % 10) - 4.5f, float(i / 50), float((i / 10) % 5) - 2});
    b->add<BoxCollider>();
    if (i % 3 == 0) {  // anchors, as the editor leaves them
      SceneObject* a = scene.create("joint", b);
      a->set_local_position({0, 0.5f, 0});
      auto* s = a->add<BoxCollider>();
      s->size = Vec3(0.2f);
      s->is_trigger = true;
    }
  }
  root->add<RigidBody>()->mass = 50;
  scene.run_frames(100, 0.02f);  // the machine settles on the ground

  Lcg rng;
  const int casts = 1000;
  std::vector<Vec3> from(casts), dir(casts);
  for (int i = 0; i < casts; ++i) {
    from[i] = {rng.next() * 30 - 15, 12 + rng.next() * 4, rng.next() * 30 - 15};
    dir[i] = glm::normalize(Vec3(rng.next() - 0.5f, -2, rng.next() - 0.5f));
  }
  RaycastHit hit;
  physics.raycast(from[0], dir[0], 50, kAllLayers, &hit);  // the first query of a tick syncs poses
  int hits = 0, machine = 0;
  auto t = Timer::now();
  for (int i = 0; i < casts; ++i)
    if (physics.raycast(from[i], dir[i], 50, kAllLayers, &hit)) {
      ++hits;
      machine += hit.rigidbody ? 1 : 0;
    }
  const double ray_us = seconds_since(t) * 1e6 / casts;
  int sphere_hits = 0;
  t = Timer::now();
  for (int i = 0; i < casts; ++i) sphere_hits += physics.sphere_cast(from[i], 0.5f, dir[i], 50, kAllLayers, &hit) ? 1 : 0;
  const double sphere_us = seconds_since(t) * 1e6 / casts;
  size_t found = 0;
  t = Timer::now();
  for (int i = 0; i < casts; ++i) found += physics.overlap_sphere(from[i] + dir[i] * 10.0f, 2).size();
  const double overlap_us = seconds_since(t) * 1e6 / casts;
  std::printf("casts: a 200-block machine on %d-triangle terrain\n", n * n * 2);
  std::printf("  ray cast     %.2f us each (%d of %d hit, %d on the machine; goal < 5 us)\n", ray_us, hits, casts, machine);
  std::printf("  sphere cast  %.2f us each (%d hit)\n", sphere_us, sphere_hits);
  std::printf("  overlap sphere %.2f us each (%zu colliders found)\n", overlap_us, found);
}

}  // namespace

int main() {
  jointed_field();
  casts();
  return 0;
}
