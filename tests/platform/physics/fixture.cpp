/*
 * Puts together test objects from a collider and a pose, plus a height grid mesh. Floors and walls
 * get no RigidBody and so stay static, while boxes and balls get one and move. Each helper returns
 * the new object so the test can adjust it before stepping.
 */
#include "fixture.h"

namespace gy::test {

SceneObject* PhysicsFixture::floor(float top, Vec3 size, int layer) {
  SceneObject* o = scene.create("floor");
  o->layer = layer;
  // The position is the slab's centre: top 0 and height 1 put it at y = -0.5.
  o->set_position({0, top - size.y * 0.5f, 0});
  o->add<BoxCollider>()->size = size;
  return o;
}

SceneObject* PhysicsFixture::wall(Vec3 pos, Vec3 size, Quat rot) {
  SceneObject* o = scene.create("wall");
  o->set_pose(pos, rot);
  o->add<BoxCollider>()->size = size;
  return o;
}

SceneObject* PhysicsFixture::box(Vec3 pos, Vec3 size, float mass, Quat rot) {
  SceneObject* o = scene.create("box");
  o->set_pose(pos, rot);
  o->add<BoxCollider>()->size = size;
  o->add<RigidBody>()->mass = mass;
  return o;
}

SceneObject* PhysicsFixture::ball(Vec3 pos, float radius, float mass) {
  SceneObject* o = scene.create("ball");
  o->set_position(pos);
  o->add<SphereCollider>()->radius = radius;
  o->add<RigidBody>()->mass = mass;
  return o;
}

MeshData grid_mesh(int n, float cell, const std::function<float(float, float)>& height) {
  MeshData m;
  // Centres the grid on the origin: n = 4, cell = 0.5 spans -1 to 1.
  const float half = n * cell * 0.5f;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      const float px = x * cell - half, pz = z * cell - half;
      m.vertices.push_back({px, height(px, pz), pz});
    }
  // Must match the push order above, x fastest: with n = 2, at(1, 1) is 4.
  auto at = [&](int x, int z) { return z * (n + 1) + x; };
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // Both triangles wind so that their right-hand normals point to +y; swapping two indices
      // would turn a face downwards.
      m.triangles.insert(m.triangles.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      m.triangles.insert(m.triangles.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  return m;
}

}  // namespace gy::test
