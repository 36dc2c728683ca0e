#pragma once
// The renderer: a scene system that draws the scene from its main camera once per frame, after
// the frame's late ticks, then runs the interface overlays and shows the picture.
//
// Backends: with a Window it draws with OpenGL 3.3; without one (headless runs, tests) it uses
// the null backend, which draws nothing but builds every frame the same way, so the same calls
// are valid and the same state (settings, overlays, frame contents, statistics) can be read.
//
// Usage:
//   auto window = gy::Window::open();               // null without a display
//   gy::Renderer renderer(scene, window.get());      // adds itself to the scene's systems
//   renderer.settings().shadows = true;
//   renderer.add_overlay([&](int w, int h) { ui.draw(w, h); });
//   while (window->poll_events()) scene.frame(dt);  // renders and swaps
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/scene.h"
#include "platform/image/image.h"
#include "platform/render/backend.h"
#include "platform/render/frame.h"
#include "platform/render/render_settings.h"

namespace gy {

class Window;
struct Camera;
struct Light;
struct MeshRenderer;
struct LineRenderer;
struct ParticleSystem;

struct RendererOptions {
  int width = 1280;       // the picture size without a window
  int height = 720;
  int msaa_samples = 4;   // multisampling of the 3D picture (GL backend); 1 turns it off
};

// Figures of the last frame. build_ms is the CPU time spent building the frame (camera, poses,
// culling, light choice, sorting, particle and line geometry); submit_ms the CPU time spent
// issuing it to GL; neither includes waiting for the GPU or the buffer swap.
struct FrameStats {
  long long frames = 0;
  int items = 0;           // meshes drawn or casting a shadow
  int visible = 0;         // in view
  int culled = 0;          // out of view and casting nothing into it
  int shadow_casters = 0;
  int point_lights = 0;
  int particles = 0;
  int line_strips = 0;
  int draw_calls = 0;
  double build_ms = 0;
  double submit_ms = 0;
  double overlay_ms = 0;
};

class Renderer : public SceneSystem {
 public:
  // Without a window (nullptr) the null backend is used. The renderer adds itself to the scene
  // and picks up the renderers, lights and cameras the scene already has.
  Renderer(Scene& scene, Window* window, RendererOptions options = {});
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool headless() const { return backend_->is_null(); }
  Window* window() const { return window_; }
  Scene& scene() const { return scene_; }
  // The picture size: the window's drawable size, or the configured size headless.
  int width() const;
  int height() const;
  void set_size(int width, int height);  // the headless picture size

  RenderSettings& settings() { return settings_; }
  const RenderSettings& settings() const { return settings_; }

  // Interface drawing after the 3D picture, each frame, in the order added: called with the GL
  // context current, the default framebuffer bound, the viewport set to the whole window, depth
  // test and face culling off and alpha blending on. It may change any GL state. Headless runs
  // never call it. Returns an id for remove_overlay().
  using Overlay = std::function<void(int width, int height)>;
  int add_overlay(Overlay fn);
  void remove_overlay(int id);
  size_t overlay_count() const { return overlays_.size(); }

  // Swap the window's buffers at the end of each render (on by default).
  bool present = true;

  // SceneSystem: builds the frame, draws it, runs the overlays and swaps.
  void render() override;
  // Draws the current scene (and the overlays if asked) without swapping.
  void draw(bool with_overlays);

  // The current scene as an RGB picture of width() x height(), top row first; drawn fresh from
  // the scene's present state (so it can be called from a frame tick). with_overlay includes the
  // interface. Headless, the picture is a plain one: the sky's colours from zenith at the top to
  // horizon at the bottom, or the camera's clear colour, so callers still get a valid picture.
  Image capture(bool with_overlay = true);
  // capture() written as a PNG file, atomically.
  bool save_screenshot(const std::filesystem::path& path, bool with_overlay = true, std::string* error = nullptr);

  const FrameData& frame() const { return frame_; }
  const FrameStats& stats() const { return stats_; }
  // Builds the frame without drawing it (tests and the benchmark).
  void build_frame();

  // The camera the picture is drawn from: the first active, enabled camera flagged main or
  // tagged "MainCamera", else the first active one; null when there is none (the sky is drawn
  // from a default view).
  Camera* main_camera() const;
  // The sun: settings().sun's directional light, else the most intense active directional light.
  const Light* sun() const;

  size_t tracked_mesh_renderers() const { return mesh_renderers_.size() - mesh_renderer_holes_; }
  size_t tracked_lights() const { return lights_.size(); }

  // The renderer serving a scene, or null.
  static Renderer* of(const Scene& scene);

  void on_component_added(Component* c) override;
  void on_component_removing(Component* c) override;
  void on_object_removing(SceneObject* o) override;

 private:
  // What a component's class is to the renderer, looked up once per class (casts are dear).
  enum class Tracked { None, MeshRenderer, MeshFilter, Light, Camera, Line, Particles };
  Tracked kind_of(Component* c);
  std::unordered_map<const std::type_info*, Tracked> kinds_;
  void track(Component* c);
  void untrack(Component* c);
  // Closes the holes removals left in the mesh renderer list, keeping its order.
  void compact_mesh_renderers();
  void build_dynamic(const Vec3& cam_right, const Vec3& cam_up);
  void build_lines();
  Image plain_picture() const;

  Scene& scene_;
  Window* window_;
  std::unique_ptr<RenderBackend> backend_;
  RendererOptions options_;
  RenderSettings settings_;
  std::vector<std::pair<int, Overlay>> overlays_;
  int next_overlay_id_ = 1;

  // Each renderer knows its slot here, so removing thousands at once (the anchors at the switch
  // into play) never scans the list; a removal leaves a hole until the next frame is built.
  std::vector<MeshRenderer*> mesh_renderers_;
  size_t mesh_renderer_holes_ = 0;
  struct SortKey {
    uint64_t key;
    float depth;
    uint32_t index;
  };
  std::vector<SortKey> sort_keys_;
  std::vector<uint32_t> last_order_[3];  // last frame's sorted opaque, shadow and additive lists
  std::vector<uint32_t> seen_;
  uint32_t seen_stamp_ = 0;
  std::vector<Light*> lights_;
  std::vector<Camera*> cameras_;
  std::vector<LineRenderer*> lines_;
  std::vector<ParticleSystem*> particles_;

  FrameData frame_;
  FrameStats stats_;
  MaterialPtr line_additive_;
  MaterialPtr line_alpha_;
};

}  // namespace gy
