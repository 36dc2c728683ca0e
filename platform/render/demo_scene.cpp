/*
 * Builds sample content in code: a landscape with camera, sun, terrain and water, a block machine,
 * and a set of effect props. The terrain comes from handing a height function and a colour
 * function to the mesh builder, while blocks, wheels and crates are named primitives made through
 * one helper that adds filter, renderer and material. Positions follow from fixed formulas, so the
 * same arguments give the same layout.
 */
#include "platform/render/demo_scene.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"

namespace gy::samples {

namespace {

float smoothstep(float a, float b, float x) {
  // The edges may be given in falling order: with a 0.8 and b 0.65, x 0.8 gives 0 and x 0.65 gives
  // 1. The edges must differ, or this divides by zero.
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

float hills(float x, float z) {
  const float r = std::sqrt(x * x + z * z);
  float h = 2.2f * std::sin(x * 0.045f + 1.3f) * std::cos(z * 0.05f) + 1.2f * std::sin(x * 0.11f + z * 0.07f) +
            0.5f * std::cos(x * 0.23f - z * 0.19f);
  // Within 10 units of the centre the waves are scaled to zero, leaving level ground at 0.6; they
  // reach full height at 35.
  h = h * smoothstep(10, 35, r) + 0.6f;
  // The lake: the ground dips below the water towards +x, +z.
  const float lake = smoothstep(25, 55, x + z * 0.6f);
  // Where x + 0.6z reaches 55 the ground is lowered by the full 6 units, and a rim 6 units high
  // rises between radius 60 and 95.
  return h - lake * 6.0f + smoothstep(60, 95, r) * 6.0f;
}

Vec4 ground_colour(Vec3 p, Vec3 n) {
  const Vec3 grass(0.40f, 0.70f, 0.22f), lush(0.26f, 0.58f, 0.18f), sand(0.90f, 0.83f, 0.58f), rock(0.55f, 0.55f, 0.5f);
  const float wobble = 0.5f + 0.5f * std::sin(p.x * 0.3f) * std::cos(p.z * 0.27f);
  Vec3 c = glm::mix(grass, lush, wobble);
  c = glm::mix(c, rock, smoothstep(0.8f, 0.65f, n.y));
  // Sand is mixed in last, so it covers rock as well: ground at 0.15 or lower is pure sand, at
  // 0.45 or higher it has none.
  c = glm::mix(c, sand, smoothstep(0.45f, 0.15f, p.y));
  return Vec4(c, 1);
}

SceneObject* block(Scene& s, SceneObject* parent, const char* prim, Vec3 size, Vec3 pos, Vec3 euler_deg, Color c,
                   float smooth = 0.3f) {
  SceneObject* o = s.create(prim, parent);
  o->set_local_position(pos);
  o->set_local_rotation(euler(euler_deg));
  auto* f = o->add<MeshFilter>();
  f->primitive = prim;
  f->size = size;
  f->segments = 20;
  auto* r = o->add<MeshRenderer>();
  r->set_shared_material(make_lit(c));
  r->shared_material()->smoothness = smooth;
  return o;
}

}  // namespace

World build_world(Scene& scene, Vec3 camera_at) {
  World w;
  w.camera = scene.create("Main Camera");
  w.camera->tag = "MainCamera";
  w.camera->set_position(camera_at);
  w.camera->set_rotation(look_rotation(Vec3(0, 0.8f, 0) - camera_at));
  auto* cam = w.camera->add<Camera>();
  cam->field_of_view = 55;
  cam->far_clip = 600;

  w.sun = scene.create("sun");
  w.sun->tag = "lit";
  w.sun->set_rotation(euler(40, 150, 0));
  auto* sun = w.sun->add<Light>();
  sun->type = LightType::Directional;
  sun->color = {1.0f, 0.96f, 0.88f, 1};
  sun->intensity = 0.95f;
  sun->shadows = true;

  w.terrain = scene.create("terrain");
  auto* tf = w.terrain->add<MeshFilter>();
  TerrainDesc td;
  td.size = Vec2(240, 240);
  td.cells_x = td.cells_z = 96;
  td.height = hills;
  td.color = ground_colour;
  tf->set_mesh(make_terrain(td));
  auto* tr = w.terrain->add<MeshRenderer>();
  tr->set_shared_material(make_lit({1, 1, 1, 1}));
  tr->shared_material()->smoothness = 0.05f;

  w.water = scene.create("water");
  w.water->tag = "water";
  auto* wf = w.water->add<MeshFilter>();
  wf->primitive = "plane";
  // Wider than the 240 unit terrain, so the water runs on past its edges.
  wf->size = Vec3(600, 1, 600);
  auto* wr = w.water->add<MeshRenderer>();
  wr->set_shared_material(make_lit({0.16f, 0.46f, 0.82f, 1}));
  wr->shared_material()->smoothness = 0.9f;
  wr->cast_shadows = false;
  return w;
}

SceneObject* build_machine(Scene& scene, int blocks, Vec3 base) {
  SceneObject* root = scene.create("root");
  root->tag = "Player";
  root->set_position(base);
  const Color palette[] = {{0.92f, 0.22f, 0.18f, 1}, {0.98f, 0.78f, 0.12f, 1}, {0.18f, 0.46f, 0.92f, 1},
                           {0.98f, 0.52f, 0.12f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.30f, 0.78f, 0.40f, 1}};
  // A chassis of boxes in layers, wheels along the lowest layer's sides, wedges and domes on top.
  const int width = 5;
  const int length = 8;
  int made = 0;
  // Forty blocks fill a layer, so 100 blocks make two full layers and 20 in the third; zero or
  // fewer leave just the wheels on the root.
  for (int layer = 0; made < blocks; ++layer)
    for (int z = 0; z < length && made < blocks; ++z)
      for (int x = 0; x < width && made < blocks; ++x, ++made) {
        // Centres the grid on the root: x runs from -2 to 2 and z from -3.5 to 3.5.
        const Vec3 p(x - (width - 1) * 0.5f, 0.9f + layer, z - (length - 1) * 0.5f);
        const Color c = palette[(x + z * 2 + layer * 3) % 6];
        // Depends on position alone, so the shapes repeat from run to run. Block x 0, z 0 in layer
        // 1 gives 1, but spheres need layer 2 or higher, so it is a box.
        const int kind = (x * 7 + z * 3 + layer) % 11;
        if (layer > 0 && kind == 0)
          block(scene, root, "wedge", Vec3(1), p, Vec3(0, 180, 0), c);
        else if (layer > 1 && kind == 1)
          block(scene, root, "sphere", Vec3(0.95f), p, Vec3(0), c, 0.6f);
        else
          block(scene, root, "box", Vec3(0.98f), p, Vec3(0), c);
      }
  for (int z : {-3, 0, 3})
    for (int side : {-1, 1})
      block(scene, root, "cylinder", Vec3(1.3f, 0.4f, 1.3f), Vec3(side * (width * 0.5f + 0.2f), 0.65f, z * 1.0f),
            Vec3(0, 0, 90), {0.16f, 0.16f, 0.18f, 1}, 0.4f);
  return root;
}

void add_effects(Scene& scene, Vec3 at) {
  // Two crates: a planked one and one with studs from a normal map, lit by the lamp.
  SceneObject* crate = block(scene, nullptr, "box", Vec3(1.2f), at + Vec3(-1.5f, 0.6f, -1.2f), Vec3(0, 25, 0),
                             {0.85f, 0.6f, 0.35f, 1}, 0.1f);
  // Relies on block having added the renderer and its material.
  crate->get<MeshRenderer>()->shared_material()->main_texture = builtin_texture("planks");
  SceneObject* studs = block(scene, nullptr, "box", Vec3(1.2f), at + Vec3(1.6f, 0.6f, -1.0f), Vec3(0, -20, 0),
                             {0.3f, 0.55f, 0.95f, 1}, 0.5f);
  studs->get<MeshRenderer>()->shared_material()->normal_map = builtin_texture("bumps");

  SceneObject* lamp = scene.create("lamp");
  lamp->set_position(at + Vec3(0, 1.5f, 0));
  auto* l = lamp->add<Light>();
  l->type = LightType::Point;
  l->color = {1.0f, 0.7f, 0.3f, 1};
  l->intensity = 2.0f;
  l->range = 6;

  SceneObject* smoke = scene.create("smoke");
  smoke->set_position(at + Vec3(0, 0.3f, 0));
  smoke->set_rotation(euler(-90, 0, 0));
  auto* ps = smoke->add<ParticleSystem>();
  ps->start_speed = 4;
  ps->speed_spread = 0.4f;
  ps->start_size = 0.3f;
  ps->size_spread = 0.5f;
  ps->start_lifetime = 1.2f;
  ps->lifetime_spread = 0.3f;
  ps->rate_over_time = 40;
  ps->end_size = 0.3f;
  ps->gravity = 0.6f;
  ps->start_color = {1.0f, 0.55f, 0.15f, 1};
  ps->shape_angle = 20;

  SceneObject* arc = scene.create("arc");
  auto* ln = arc->add<LineRenderer>();
  ln->width = 0.15f;
  ln->color = {0.6f, 0.8f, 1.0f, 1};
  for (int i = 0; i <= 12; ++i) {
    const float t = i / 12.0f;
    // The last sine is zero at both ends and adds 0.6 in the middle, bowing the line upwards.
    ln->positions.push_back(at + Vec3(-2 + 4 * t, 2.2f + std::sin(t * 9.0f) * 0.25f + 0.6f * std::sin(t * kPi), 1.5f));
  }
}

}  // namespace gy::samples
