/*
 * Opens an SDL window with an OpenGL context and keeps its drawable size and quit flag current
 * from the event queue. open() fills in a Window step by step; once the SDL window exists, a
 * failed step simply returns, and dropping the half-built object runs the destructor, which undoes
 * what was made. Resizes made by the player reach width() and height() only through poll_events(),
 * so it has to be called regularly.
 */
#include "platform/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/render/gl_driver.h"

namespace gy {

std::unique_ptr<Window> Window::open(const WindowOptions& o, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    if (error) *error = why;
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot start video: ") + SDL_GetError());
  // SDL reads these attributes while it creates the window and the context, so they must be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  std::unique_ptr<Window> w(new Window());
  w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(o.width, 1),
                                std::max(o.height, 1), flags);
  if (!w->window_) {
    // The destructor skips the video shutdown when window_ is null, so it is done here, after the
    // error text has been copied.
    std::string why = std::string("cannot open the window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(why);
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail(std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w->window_, w->context_);
  keep_gl_driver_loaded();
  // epoxy gives ten times the major version plus the minor, so 3.3 is 33 and 4.1 is 41. It asks
  // the current context, so this must follow SDL_GL_MakeCurrent.
  if (epoxy_gl_version() < 33) return fail("OpenGL 3.3 is needed, the driver offers " + w->gl_version());
  w->set_vsync(o.vsync);
  w->update_size();
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void Window::update_size() {
  if (!window_) return;
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
  if (width_ <= 0 || height_ <= 0) SDL_GetWindowSize(window_, &width_, &height_);
}

bool Window::poll_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The handler runs before update_size(), so during a resize event width() and height() may
    // still give the old size.
    if (on_event) on_event(e);
    if (e.type == SDL_QUIT) quit_ = true;
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
      update_size();
  }
  return !quit_;
}

void Window::set_size(int width, int height) {
  if (!window_) return;
  SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
  update_size();
}

void Window::set_title(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

bool Window::set_vsync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

std::string Window::gl_version() const {
  const auto* s = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return s ? s : "";
}

std::string Window::gl_renderer() const {
  const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return s ? s : "";
}

}  // namespace gy
