#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context (functions through epoxy).
// The window owns the context, which stays current on the main thread for its whole life.
//
// Events: poll_events() hands every SDL event to the event handler (the input layer sets it), keeps
// the size up to date on resizes, and reports whether the player asked to quit.
#include <functional>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace gy {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "Gearyard";
  bool vsync = true;
  bool resizable = true;
  bool hidden = false;  // tests and benchmarks
};

class Window {
 public:
  // Null when no window or no GL 3.3 core context can be had (no display, old driver); `error`
  // says why.
  static std::unique_ptr<Window> open(const WindowOptions& options = {}, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Every SDL event goes here first; the window itself only watches for resizes and quit.
  std::function<void(const SDL_Event&)> on_event;
  void set_event_handler(std::function<void(const SDL_Event&)> handler) { on_event = std::move(handler); }

  // Drains the event queue. Returns false once the player has asked to quit (window closed).
  bool poll_events();
  bool quit_requested() const { return quit_; }
  void request_quit() { quit_ = true; }

  // Drawable size in pixels (what the renderer draws into).
  int width() const { return width_; }
  int height() const { return height_; }
  void set_size(int width, int height);
  void set_title(const std::string& title);
  bool set_vsync(bool on);
  void swap();

  SDL_Window* sdl_window() const { return window_; }
  std::string gl_version() const;
  std::string gl_renderer() const;

 private:
  Window() = default;
  void update_size();
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool quit_ = false;
};

}  // namespace gy
