// A small scene in a window: coloured blocks on green hills by blue water.
//   render_demo [--frames N] [--screenshot FILE.png] [--size WxH] [--bloom] [--dof] [--no-shadows]
//               [--quality 0..3] [--blocks N]
// Without --frames it runs until the window is closed. With --screenshot it writes the picture
// after the last frame and quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/demo_scene.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

int main(int argc, char** argv) {
  int frames = -1, w = 1280, h = 720, blocks = 40, quality = 2;
  bool bloom = false, dof = false, shadows = true;
  std::string shot;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the following argument as the option's value. At the end of the line it yields an
    // empty string, which atoi reads as 0 and sscanf leaves w and h unchanged for.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--frames")
      frames = std::atoi(next());
    else if (a == "--screenshot")
      shot = next();
    else if (a == "--size")
      std::sscanf(next(), "%dx%d", &w, &h);
    else if (a == "--bloom")
      bloom = true;
    else if (a == "--dof")
      dof = true;
    else if (a == "--no-shadows")
      shadows = false;
    else if (a == "--quality")
      quality = std::atoi(next());
    else if (a == "--blocks")
      blocks = std::atoi(next());
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  // A picture is written after the loop, so asking for one needs a finite frame count.
  if (!shot.empty() && frames < 0) frames = 10;

  std::string err;
  gy::WindowOptions wo;
  wo.width = w;
  wo.height = h;
  wo.vsync = shot.empty();
  // A missing window is not fatal: the renderer accepts null, and a screenshot is then its plain
  // sky gradient.
  auto window = gy::Window::open(wo, &err);
  if (!window) std::fprintf(stderr, "render_demo: %s; drawing headless\n", err.c_str());
  else std::printf("OpenGL %s on %s\n", window->gl_version().c_str(), window->gl_renderer().c_str());

  gy::Scene scene;
  // Declared after the window and the scene so that it is destroyed before them; its destructor
  // still calls into the scene.
  gy::Renderer renderer(scene, window.get(), {w, h, 4});
  auto world = gy::samples::build_world(scene);
  gy::samples::build_machine(scene, blocks);
  gy::samples::add_effects(scene, gy::Vec3(6, 0.4f, -2));
  renderer.settings().sun = world.sun;
  renderer.settings().shadows = shadows;
  renderer.settings().shadow_quality = quality;
  renderer.settings().bloom = bloom;
  renderer.settings().depth_of_field = dof;

  for (int n = 0; frames < 0 || n < frames; ++n) {
    if (window && !window->poll_events()) break;
    // A slow turn around the machine.
    const float a = static_cast<float>(scene.time()) * 0.15f;
    // Circles at radius 15 and height 6, looking at (0, 1, 0). At time 0 the eye is near (-8.5, 6,
    // -12.4), and a full turn takes about 42 seconds of scene time.
    const gy::Vec3 eye(std::sin(a - 0.6f) * 15, 6, -std::cos(a - 0.6f) * 15);
    world.camera->set_pose(eye, gy::look_rotation(gy::Vec3(0, 1, 0) - eye));
    // A fixed step, so the motion in a run of N frames does not depend on how fast the machine
    // draws.
    scene.frame(1.0f / 60);
  }
  // Printed before the screenshot is taken, because capture builds another frame and overwrites
  // these numbers.
  const auto& st = renderer.stats();
  std::printf("frames %lld: %d items, %d visible, %d shadow casters, %d draw calls, build %.3f ms, submit %.3f ms\n",
              st.frames, st.items, st.visible, st.shadow_casters, st.draw_calls, st.build_ms, st.submit_ms);
  if (!shot.empty()) {
    if (!renderer.save_screenshot(shot, true, &err)) {
      std::fprintf(stderr, "render_demo: cannot write %s: %s\n", shot.c_str(), err.c_str());
      return 1;
    }
    std::printf("wrote %s\n", shot.c_str());
  }
  return 0;
}
