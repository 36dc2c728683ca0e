// Runs only with a display (GEARYARD_TEST_DISPLAY, else DISPLAY), e.g. under Xvfb:
//   Xvfb :99 -screen 0 1280x720x24 &  GEARYARD_TEST_DISPLAY=:99 ctest -R RenderWindow
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

#ifndef GEARYARD_TEST_OUTPUT_DIR
#define GEARYARD_TEST_OUTPUT_DIR "."
#endif

namespace {

using gy::Vec3;

std::unique_ptr<gy::Window> open_test_window(int w, int h) {
  if (const char* d = std::getenv("GEARYARD_TEST_DISPLAY"); d && *d) setenv("DISPLAY", d, 1);
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  gy::WindowOptions o;
  o.width = w;
  o.height = h;
  o.vsync = false;
  o.resizable = false;
  std::string err;
  auto win = gy::Window::open(o, &err);
  if (!win) ADD_FAILURE() << "a display is set but no GL 3.3 window opens: " << err;
  return win;
}

float luminance(const uint8_t* p) { return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]; }

// Mean colour of a small square around a pixel.
Vec3 sample(const gy::Image& img, Vec3 px, int r = 3) {
  Vec3 sum(0);
  int n = 0;
  for (int y = static_cast<int>(px.y) - r; y <= static_cast<int>(px.y) + r; ++y)
    for (int x = static_cast<int>(px.x) - r; x <= static_cast<int>(px.x) + r; ++x)
      if (x >= 0 && y >= 0 && x < img.w && y < img.h) {
        const uint8_t* p = img.at(x, y);
        sum += Vec3(p[0], p[1], p[2]);
        ++n;
      }
  return n ? sum / static_cast<float>(n) : Vec3(0);
}

}  // namespace

TEST(RenderWindow, LitBoxOnGreenPlaneWithTheSunsShadow) {
  auto window = open_test_window(640, 400);
  if (!window) GTEST_SKIP() << "no display (set GEARYARD_TEST_DISPLAY or DISPLAY)";
  gy::Scene scene;
  gy::Renderer renderer(scene, window.get());
  ASSERT_FALSE(renderer.headless());

  gy::SceneObject* cam = scene.create("camera");
  cam->tag = "MainCamera";
  cam->set_position({0, 4, -8});
  cam->set_rotation(gy::look_rotation(Vec3(0, 0.6f, 0) - Vec3(0, 4, -8)));
  auto* camera = cam->add<gy::Camera>();

  gy::SceneObject* sun = scene.create("sun");
  sun->set_rotation(gy::euler(40, 70, 0));  // from the left and a little behind the camera: the shadow falls right
  auto* light = sun->add<gy::Light>();
  light->type = gy::LightType::Directional;
  light->shadows = true;

  gy::SceneObject* ground = scene.create("ground");
  ground->add<gy::MeshFilter>()->primitive = "plane";
  ground->get<gy::MeshFilter>()->size = {200, 1, 200};
  ground->add<gy::MeshRenderer>()->color = {0.35f, 0.75f, 0.25f, 1};

  gy::SceneObject* box = scene.create("box");
  box->set_position({0, 0.75f, 0});
  box->set_rotation(gy::euler(0, 20, 0));
  box->add<gy::MeshFilter>()->primitive = "box";
  box->get<gy::MeshFilter>()->size = {1.5f, 1.5f, 1.5f};
  box->add<gy::MeshRenderer>()->color = {0.95f, 0.2f, 0.15f, 1};

  renderer.settings().shadows = true;
  renderer.settings().shadow_quality = 2;
  // An overlay draws a magenta square in the top-left corner.
  renderer.add_overlay([](int, int h) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, h - 20, 20, 20);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  });
  scene.run_frames(3);
  EXPECT_GT(renderer.stats().draw_calls, 3);

  const gy::Image shot = renderer.capture(false);
  ASSERT_EQ(shot.w, 640);
  ASSERT_EQ(shot.h, 400);
  std::string err;
  const std::string path = std::string(GEARYARD_TEST_OUTPUT_DIR) + "/render_window_test.png";
  ASSERT_TRUE(gy::write_png(path, shot, &err)) << err;

  // The box's red near the middle of the screen.
  const Vec3 box_px = camera->world_to_screen_point({0, 0.75f, 0}, 640, 400);
  EXPECT_NEAR(box_px.x, 320, 40);
  const Vec3 red = sample(shot, box_px);
  EXPECT_GT(red.x, 120);
  EXPECT_GT(red.x, red.y * 2);
  EXPECT_GT(red.x, red.z * 2);
  // Sky at the top: blue over red.
  const Vec3 sky = sample(shot, {320, 4, 0});
  EXPECT_GT(sky.z, 150);
  EXPECT_GT(sky.z, sky.x);
  // The shadow: ground just past the box along the sun's way is darker than ground on the sunny side.
  Vec3 along = sun->forward();
  along.y = 0;
  along = glm::normalize(along);
  const Vec3 shade = sample(shot, camera->world_to_screen_point(along * 1.6f, 640, 400));
  const Vec3 sunny = sample(shot, camera->world_to_screen_point({-2.5f, 0, -1.5f}, 640, 400));  // front left, in the sun
  EXPECT_GT(shade.y, shade.x);  // still green ground, only darker
  EXPECT_GT(sunny.y, sunny.x);
  EXPECT_LT(0.3f * shade.x + 0.59f * shade.y + 0.11f * shade.z, 0.8f * (0.3f * sunny.x + 0.59f * sunny.y + 0.11f * sunny.z));

  // Shadows off: the same spot is as bright as the sunny ground.
  renderer.settings().shadows = false;
  const gy::Image no_shadow = renderer.capture(false);
  const Vec3 unshaded = sample(no_shadow, camera->world_to_screen_point(along * 1.6f, 640, 400));
  EXPECT_GT(unshaded.y, shade.y * 1.2f);

  // The interface shows only in a capture that asks for it.
  const gy::Image with_ui = renderer.capture(true);
  const gy::Image without_ui = renderer.capture(false);
  const uint8_t* corner = with_ui.at(5, 5);
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 0);
  EXPECT_EQ(corner[2], 255);
  EXPECT_NE(without_ui.at(5, 5)[1], 0);
  EXPECT_EQ(luminance(without_ui.at(320, 4)), luminance(no_shadow.at(320, 4)));
}

TEST(RenderWindow, EffectsRenderAndEventsReachTheHandler) {
  auto window = open_test_window(320, 200);
  if (!window) GTEST_SKIP() << "no display (set GEARYARD_TEST_DISPLAY or DISPLAY)";
  gy::Scene scene;
  gy::Renderer renderer(scene, window.get());
  gy::SceneObject* cam = scene.create("camera");
  cam->set_position({0, 1, -5});
  cam->add<gy::Camera>();
  gy::SceneObject* glow = scene.create("glow");
  glow->add<gy::MeshFilter>()->primitive = "sphere";
  auto* r = glow->add<gy::MeshRenderer>();
  r->shader = "additive";
  r->tint = {0.5f, 0.5f, 0.1f, 0.5f};
  renderer.settings().bloom = true;
  renderer.settings().depth_of_field = true;
  scene.run_frames(2);
  const gy::Image img = renderer.capture(false);
  const Vec3 centre = sample(img, {160, 100, 0});
  EXPECT_GT(centre.x, 200);  // the additive sphere adds yellow onto the sky
  EXPECT_GT(centre.y, 200);

  int seen = 0;
  window->set_event_handler([&](const SDL_Event& e) { seen += e.type == SDL_USEREVENT; });
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
  EXPECT_TRUE(window->poll_events());
  EXPECT_EQ(seen, 1);
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(window->poll_events());
  EXPECT_TRUE(window->quit_requested());
}

TEST(RenderWindow, UnlitMeshesShowTheirOwnColour) {
  auto window = open_test_window(320, 200);
  if (!window) GTEST_SKIP() << "no display (set GEARYARD_TEST_DISPLAY or DISPLAY)";
  gy::Scene scene;
  gy::Renderer renderer(scene, window.get());
  gy::SceneObject* cam = scene.create("camera");
  cam->tag = "MainCamera";
  cam->set_position({0, 0, -4});
  cam->add<gy::Camera>();
  gy::SceneObject* dot = scene.create("dot");
  dot->add<gy::MeshFilter>()->primitive = "sphere";
  dot->get<gy::MeshFilter>()->segments = 8;
  auto* r = dot->add<gy::MeshRenderer>();
  r->shader = "unlit";
  r->color = {0.2f, 0.8f, 1.0f, 1};
  // Drawn among lit meshes that cast shadows from the sun, as anchors' dots are on a machine.
  gy::SceneObject* sun = scene.create("sun");
  sun->set_rotation(gy::euler(40, 70, 0));
  auto* light = sun->add<gy::Light>();
  light->type = gy::LightType::Directional;
  light->shadows = true;
  renderer.settings().shadows = true;
  for (int i = 0; i < 2; ++i) {
    gy::SceneObject* box = scene.create("box");
    box->set_position({i ? 1.5f : -1.5f, 0, 0});
    box->add<gy::MeshFilter>()->primitive = "box";
    box->add<gy::MeshRenderer>()->color = {0.9f, 0.5f, 0.2f, 1};
  }
  scene.run_frames(2);
  const gy::Image img = renderer.capture(false);
  const Vec3 c = sample(img, Vec3(img.w / 2, img.h / 2, 0));
  EXPECT_NEAR(c.x, 0.2f * 255, 12);
  EXPECT_NEAR(c.y, 0.8f * 255, 12);
  EXPECT_NEAR(c.z, 255, 12);
}

// A marker that shows through: where a wall stands in front of it, it is drawn over the wall
// see-through in its own colour; a plain one behind the wall is hidden.
TEST(RenderWindow, AShowThroughMarkerIsSeenBehindAWall) {
  auto window = open_test_window(320, 200);
  if (!window) GTEST_SKIP() << "no display (set GEARYARD_TEST_DISPLAY or DISPLAY)";
  gy::Scene scene;
  gy::Renderer renderer(scene, window.get());
  gy::SceneObject* cam = scene.create("camera");
  cam->tag = "MainCamera";
  cam->set_position({0, 0, -6});
  auto* camera = cam->add<gy::Camera>();
  gy::SceneObject* wall = scene.create("wall");
  wall->add<gy::MeshFilter>()->primitive = "box";
  wall->get<gy::MeshFilter>()->size = {6, 2, 0.2f};
  wall->add<gy::MeshRenderer>()->color = {0.1f, 0.1f, 0.8f, 1};
  gy::MeshRenderer* markers[2];
  for (int i = 0; i < 2; ++i) {
    gy::SceneObject* m = scene.create(i ? "seen" : "hidden");
    m->set_position({i ? 1.2f : -1.2f, 0, 1.5f});
    m->add<gy::MeshFilter>()->primitive = "box";
    m->get<gy::MeshFilter>()->size = {1, 1, 1};
    markers[i] = m->add<gy::MeshRenderer>();
    markers[i]->color = {1, 0.85f, 0.1f, 1};
    markers[i]->show_through = i == 1;
  }
  scene.run_frames(2);
  const gy::Image img = renderer.capture(false);
  const Vec3 hidden = sample(img, camera->world_to_screen_point({-1.2f, 0, 1.5f}, 320, 200));
  const Vec3 seen = sample(img, camera->world_to_screen_point({1.2f, 0, 1.5f}, 320, 200));
  const Vec3 plain = sample(img, camera->world_to_screen_point({0, 0, 0}, 320, 200));
  EXPECT_NEAR(hidden.x, plain.x, 8) << "the plain marker stays behind the wall";
  EXPECT_GT(seen.x, plain.x + 80) << "the show-through marker's yellow over the wall's blue";
  EXPECT_GT(seen.y, plain.y + 60);
  EXPECT_GT(seen.z, 20) << "see-through: the wall's blue shows under it";
}
