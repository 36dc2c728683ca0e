#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace {

using gy::Color;
using gy::Vec3;

// A scene with a headless renderer and a camera at (0, 2, -10) looking along +z.
struct RenderScene : ::testing::Test {
  gy::Scene scene;
  gy::Renderer renderer{scene, nullptr, {320, 200, 1}};
  gy::SceneObject* camera = nullptr;

  void SetUp() override {
    camera = scene.create("cam");
    camera->tag = "MainCamera";
    camera->set_position({0, 2, -10});
    camera->add<gy::Camera>();
  }
  gy::SceneObject* box(Vec3 at, Color c = {1, 0, 0, 1}, gy::SceneObject* parent = nullptr) {
    gy::SceneObject* o = scene.create("box", parent);
    o->set_position(at);
    o->add<gy::MeshFilter>()->primitive = "box";
    o->add<gy::MeshRenderer>()->color = c;
    return o;
  }
};

// Sets named fields the way the content loader does.
struct SetFields : gy::NullFieldVisitor {
  std::string primitive, shader;
  Vec3 size{0};
  Color color{-1, -1, -1, -1};
  void field(const char* name, std::string& v) override {
    if (std::string(name) == "primitive" && !primitive.empty()) v = primitive;
    if (std::string(name) == "shader" && !shader.empty()) v = shader;
  }
  void field(const char* name, Vec3& v) override {
    if (std::string(name) == "size" && size != Vec3(0)) v = size;
  }
  void field(const char* name, Color& v) override {
    if (std::string(name) == "color" && color.r >= 0) v = color;
  }
};

}  // namespace

TEST(RenderMaterial, ColourCaptureReadsAndWritesTheVisibleColour) {
  struct Row {
    gy::ShaderKind kind;
    bool additive;
  };
  for (const Row& r : {Row{gy::ShaderKind::Lit, false}, Row{gy::ShaderKind::AdditiveParticle, true},
                       Row{gy::ShaderKind::Unlit, false}}) {
    gy::Material m(r.kind, {0.1f, 0.2f, 0.3f, 1});
    m.set_tint_color({0.7f, 0.6f, 0.5f, 1});
    EXPECT_EQ(m.is_additive(), r.additive);
    EXPECT_EQ(m.main_color(), (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(m.get_tint_color(), (Color{0.7f, 0.6f, 0.5f, 1}));
    EXPECT_EQ(m.visible_color(), r.additive ? m.get_tint_color() : m.main_color());
    m.set_main_color({1, 1, 0, 1});
    EXPECT_EQ(m.color, (Color{1, 1, 0, 1}));
  }
  // A copy carries every property and the same textures but is another material.
  auto m = gy::make_lit({0.5f, 0.5f, 0.5f, 1});
  m->main_texture = gy::builtin_texture("checker");
  m->normal_map = gy::builtin_texture("bumps");
  m->smoothness = 0.8f;
  auto copy = m->clone();
  EXPECT_NE(copy->id(), m->id());
  EXPECT_EQ(copy->main_texture, m->main_texture);
  EXPECT_EQ(copy->normal_map, m->normal_map);
  EXPECT_EQ(copy->smoothness, 0.8f);
  EXPECT_EQ(gy::builtin_texture("nonsense"), nullptr);
}

TEST_F(RenderScene, TemplateCopiesShareAMaterialUntilOneTakesItsOwn) {
  auto templ = std::make_shared<gy::SceneObject>("block");
  auto* f = templ->add<gy::MeshFilter>();
  auto* r = templ->add<gy::MeshRenderer>();
  SetFields set;
  set.primitive = "cylinder";
  set.size = {2, 1, 2};
  set.shader = "additive";
  set.color = {0, 0, 1, 1};
  f->fields(set);
  r->fields(set);

  gy::SceneObject* a = scene.spawn(*templ, {0, 0, 0}, gy::identity_quat());
  gy::SceneObject* b = scene.spawn(*templ, {3, 0, 0}, gy::identity_quat());
  auto* ra = a->get<gy::MeshRenderer>();
  auto* rb = b->get<gy::MeshRenderer>();
  ASSERT_EQ(ra->shared_material(), rb->shared_material());
  EXPECT_TRUE(ra->shared_material()->is_additive());
  EXPECT_EQ(ra->shared_material()->color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(ra->mesh(), rb->mesh());
  EXPECT_NEAR(ra->mesh()->bounds().size().x, 2, 1e-5f);
  EXPECT_NEAR(a->get<gy::MeshRenderer>()->world_bounds().size().y, 1, 1e-5f);

  // Painting one block: its own copy; the other keeps the shared one.
  auto own = ra->instance_material();
  EXPECT_NE(own, rb->shared_material());
  EXPECT_EQ(ra->instance_material(), own);  // made once
  own->set_tint_color({1, 0, 0, 1});
  EXPECT_EQ(rb->shared_material()->tint_color, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
  // A pooled material given to both makes them share again.
  auto pooled = gy::make_lit({0, 1, 0, 1});
  ra->set_material(pooled);
  rb->set_material(pooled);
  EXPECT_EQ(ra->shared_material(), rb->shared_material());
}

TEST_F(RenderScene, NullBackendBuildsFramesAndKeepsState) {
  ASSERT_TRUE(renderer.headless());
  box({0, 0, 0});
  box({2, 0, 0}, {0, 1, 0, 1});
  box({0, 0, -20});  // behind the camera
  gy::SceneObject* sun = scene.create("sun");
  sun->set_rotation(gy::euler(50, 30, 0));
  auto* light = sun->add<gy::Light>();
  light->type = gy::LightType::Directional;
  light->shadows = true;

  // Every call is valid without a GL context; overlays are kept but never run headless.
  bool overlay_ran = false;
  const int id = renderer.add_overlay([&](int, int) { overlay_ran = true; });
  renderer.settings().shadows = true;
  renderer.settings().shadow_quality = 3;
  renderer.settings().bloom = true;
  renderer.settings().depth_of_field = true;
  renderer.settings().fog_density = 0.02f;
  renderer.settings().sky->set_tint_color({0.25f, 0.25f, 0.25f, 0.5f});
  scene.run_frames(3);
  EXPECT_FALSE(overlay_ran);
  EXPECT_EQ(renderer.overlay_count(), 1u);
  renderer.remove_overlay(id);
  EXPECT_EQ(renderer.overlay_count(), 0u);

  const gy::FrameStats& st = renderer.stats();
  EXPECT_EQ(st.frames, 3);
  EXPECT_EQ(st.visible, 2);
  EXPECT_EQ(st.items, 3);  // the box behind the camera still casts into the view's shadow box
  EXPECT_EQ(renderer.sun(), light);
  const gy::FrameData& f = renderer.frame();
  EXPECT_TRUE(f.shadows);
  EXPECT_EQ(f.shadow_size, 4096);
  EXPECT_NEAR(f.sky_zenith.x, renderer.settings().sky->color.r * 0.5f, 1e-5f);  // tint 0.25 halves the sky
  EXPECT_NEAR(glm::dot(f.sun_direction, sun->forward()), 1, 1e-5f);

  // Capture gives a plain picture of the configured size, sky at the top, horizon below.
  renderer.set_size(64, 40);
  const gy::Image img = renderer.capture(false);
  ASSERT_EQ(img.w, 64);
  ASSERT_EQ(img.h, 40);
  EXPECT_LT(img.at(0, 0)[0], img.at(0, 39)[0]);
  const auto path = std::filesystem::temp_directory_path() / ("gearyard_render_null_" + std::to_string(::getpid()) + ".png");
  std::string err;
  ASSERT_TRUE(renderer.save_screenshot(path, false, &err)) << err;
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::filesystem::remove(path);

  // Shadows off: the off-screen box is culled, nothing casts.
  renderer.settings().shadows = false;
  renderer.build_frame();
  EXPECT_EQ(renderer.stats().items, 2);
  EXPECT_EQ(renderer.stats().culled, 1);
  EXPECT_EQ(renderer.stats().shadow_casters, 0);
}

TEST_F(RenderScene, DrawsAreSortedByMaterialAndUseCachedParentPoses) {
  gy::SceneObject* root = scene.create("root");
  root->set_position({0, 0, 5});
  root->set_rotation(gy::euler(0, 90, 0));
  auto red = gy::make_lit({1, 0, 0, 1}), blue = gy::make_lit({0, 0, 1, 1});
  for (int i = 0; i < 6; ++i) {
    gy::SceneObject* b = box({0, 0, 0}, {}, root);
    b->set_local_position({static_cast<float>(i), 0, 0});
    b->get<gy::MeshRenderer>()->set_material(i % 2 ? red : blue);
  }
  renderer.build_frame();
  const gy::FrameData& f = renderer.frame();
  ASSERT_EQ(f.opaque.size(), 6u);
  int switches = 0;
  for (size_t i = 1; i < f.opaque.size(); ++i) switches += f.items[f.opaque[i]].material != f.items[f.opaque[i - 1]].material;
  EXPECT_EQ(switches, 1);
  // The world matrix is the child's world pose: root turned 90° about y puts local x along -z.
  for (uint32_t i : f.opaque) {
    const Vec3 c = f.items[i].center;
    EXPECT_NEAR(c.x, 0, 1e-4f);
    EXPECT_LE(c.z, 5 + 1e-4f);
  }
}

TEST_F(RenderScene, MainCameraSunAndNearestPointLights) {
  // The first active camera that is flagged main or tagged "MainCamera"; an inactive one never.
  gy::SceneObject* other = scene.create("other");
  other->add<gy::Camera>()->main = true;
  EXPECT_EQ(renderer.main_camera(), camera->get<gy::Camera>());
  camera->tag = "";
  EXPECT_EQ(renderer.main_camera(), other->get<gy::Camera>());
  other->set_active(false);
  EXPECT_EQ(renderer.main_camera(), camera->get<gy::Camera>());  // the only active camera

  // The sun: the named one, else the brightest directional light.
  auto dir_light = [&](float intensity) {
    gy::SceneObject* o = scene.create("light");
    auto* l = o->add<gy::Light>();
    l->type = gy::LightType::Directional;
    l->intensity = intensity;
    return o;
  };
  gy::SceneObject* dim = dir_light(0.3f);
  gy::SceneObject* bright = dir_light(1.2f);
  EXPECT_EQ(renderer.sun(), bright->get<gy::Light>());
  renderer.settings().sun = dim;
  EXPECT_EQ(renderer.sun(), dim->get<gy::Light>());
  dim->get<gy::Light>()->set_on(false);
  EXPECT_EQ(renderer.sun(), bright->get<gy::Light>());

  // Twelve lamps in a row: the box at the origin gets the eight nearest that reach it.
  gy::SceneObject* target = box({0, 0, 0});
  for (int i = 0; i < 12; ++i) {
    gy::SceneObject* lamp = scene.create("lamp");
    lamp->set_position({0, 0, 1.0f + i});
    auto* l = lamp->add<gy::Light>();
    l->range = i == 0 ? 0.1f : 50;  // the nearest one does not reach the box
  }
  renderer.build_frame();
  const gy::FrameData& f = renderer.frame();
  ASSERT_EQ(f.point_lights.size(), 12u);
  const gy::DrawItem* item = nullptr;
  for (auto& it : f.items)
    if (it.mesh == target->get<gy::MeshRenderer>()->mesh()) item = &it;
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->light_count, gy::kMaxPointLightsPerObject);
  for (int k = 0; k < item->light_count; ++k) EXPECT_NEAR(f.point_lights[item->lights[k]].position.z, 2.0f + k, 1e-5f);
}

TEST_F(RenderScene, RemovedAndSwitchedOffComponentsLeaveTheFrame) {
  gy::SceneObject* a = box({0, 0, 0});
  gy::SceneObject* b = box({1, 0, 0});
  gy::SceneObject* child = box({2, 0, 0}, {}, b);
  auto* line = a->add<gy::LineRenderer>();
  line->positions = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  auto* sparks = a->add<gy::ParticleSystem>();
  sparks->emit(5);
  scene.run_frames(1);
  EXPECT_EQ(renderer.stats().visible, 3);
  EXPECT_EQ(renderer.stats().line_strips, 1);
  EXPECT_EQ(renderer.stats().particles, 5);
  EXPECT_EQ(renderer.frame().dynamic_batches.size(), 2u);

  b->set_active(false);  // and with it the child
  scene.run_frames(1);
  EXPECT_EQ(renderer.stats().visible, 1);
  b->set_active(true);
  scene.run_frames(1);
  EXPECT_EQ(renderer.stats().visible, 3);
  EXPECT_EQ(renderer.tracked_mesh_renderers(), 3u);

  scene.remove(b);
  a->remove_component(line);
  scene.run_frames(2);  // nothing dangles: removed renderers are forgotten
  EXPECT_EQ(renderer.tracked_mesh_renderers(), 1u);
  EXPECT_EQ(renderer.stats().visible, 1);
  EXPECT_EQ(renderer.stats().line_strips, 0);
  (void)child;

  // A renderer made after the scene picks up what exists.
  gy::Renderer late(scene, nullptr);
  EXPECT_EQ(late.tracked_mesh_renderers(), 1u);
  EXPECT_EQ(gy::Renderer::of(scene), &renderer);
}

TEST_F(RenderScene, CameraRaysAndScreenPointsAgree) {
  auto* cam = camera->get<gy::Camera>();
  const Vec3 target(1, 2.5f, 3);
  const Vec3 px = cam->world_to_screen_point(target, 320, 200);
  EXPECT_NEAR(px.z, 13, 1e-4f);  // depth along the camera's forward
  EXPECT_GT(px.x, 160);          // +x is to the right on screen
  EXPECT_LT(px.y, 100);          // higher is nearer the top
  const gy::Ray r = cam->screen_point_to_ray({px.x, px.y}, 320, 200);
  const Vec3 to = glm::normalize(target - r.origin);
  EXPECT_NEAR(glm::dot(to, r.direction), 1, 1e-5f);
  const gy::Ray centre = cam->screen_point_to_ray({160, 100}, 320, 200);
  EXPECT_NEAR(centre.direction.z, 1, 1e-5f);
}
