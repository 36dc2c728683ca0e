/*
 * Gathers SDL and scripted mouse, touch and key events in a queue and turns them into the
 * per-frame state that the queries read. The feeding calls append to queue_, and begin_frame
 * applies it between the BeforeAdvance and AfterAdvance hooks. It first clears what lasts a single
 * frame, then takes events in order, holding back those that would change a finger, a key or the
 * mouse twice. SDL positions are converted to bottom-left pixels before they are queued, so the
 * window size must be known when an event arrives.
 */
#include "platform/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace gy {

namespace {

bool contains(const std::vector<std::string>& v, std::string_view s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Guards the three-element mouse arrays. mouse_button drops other numbers before they are queued,
// so apply can index with e.id unchecked.
bool valid_button(int b) { return b >= 0 && b < 3; }

}  // namespace

Input::Input() = default;
Input::~Input() = default;

// Returns the first system in the scene's order that is an Input; a second one would not be
// reached.
Input* Input::of(const Scene& scene) {
  for (SceneSystem* s : scene.systems())
    if (auto* in = dynamic_cast<Input*>(s)) return in;
  return nullptr;
}

// Out of range gives a shared default touch, so the reference is valid for any i. A reference into
// touches_ holds only until the next begin_frame, which erases and appends.
const Touch& Input::touch(int i) const {
  static const Touch none{};
  if (i < 0 || i >= touch_count()) return none;
  return touches_[static_cast<size_t>(i)];
}

// A finger that ended or was cancelled this frame is still found, so a caller that wants a held
// finger must check the phase too.
const Touch* Input::find_touch(int finger_id) const {
  for (auto& t : touches_)
    if (t.finger_id == finger_id) return &t;
  return nullptr;
}

bool Input::get_mouse_button(int b) const { return valid_button(b) && mouse_held_[b]; }
bool Input::get_mouse_button_down(int b) const { return valid_button(b) && mouse_down_[b]; }
bool Input::get_mouse_button_up(int b) const { return valid_button(b) && mouse_up_[b]; }

// Names are normalised here and in key(), so asking for "Esc" matches a held "escape".
bool Input::get_key(std::string_view name) const { return contains(held_keys_, normalise_key_name(name)); }
bool Input::get_key_down(std::string_view name) const { return contains(down_keys_, normalise_key_name(name)); }
bool Input::get_key_up(std::string_view name) const { return contains(up_keys_, normalise_key_name(name)); }

void Input::set_screen_size(Vec2 pixels) {
  // A size below one pixel is ignored and the last one stays, so converted positions never
  // collapse onto a zero-sized screen.
  if (pixels.x >= 1 && pixels.y >= 1) screen_ = pixels;
}

// ---- feeding ----

void Input::touch_begin(int id, Vec2 p) { push(make(Kind::TouchBegin, id, p)); }
void Input::touch_move(int id, Vec2 p) { push(make(Kind::TouchMove, id, p)); }
void Input::touch_end(int id, Vec2 p) { push(make(Kind::TouchEnd, id, p)); }
void Input::touch_cancel(int id) { push(make(Kind::TouchCancel, id, Vec2(0))); }
void Input::tap(Vec2 p, int id) {
  touch_begin(id, p);
  touch_end(id, p);
}
void Input::mouse_move(Vec2 p) { push(make(Kind::MouseMove, 0, p)); }
void Input::mouse_button(int b, bool down) {
  if (valid_button(b)) push(make(down ? Kind::MouseDown : Kind::MouseUp, b, Vec2(0)));
}
void Input::mouse_wheel(Vec2 n) { push(make(Kind::Wheel, 0, n)); }
void Input::key(std::string_view name, bool down, bool repeat) {
  std::string n = normalise_key_name(name);
  if (n.empty()) return;
  Event e = make(down ? Kind::KeyDown : Kind::KeyUp, 0, Vec2(0));
  e.name = std::move(n);
  e.repeat = repeat;
  push(std::move(e));
}
void Input::text(std::string_view utf8) {
  if (utf8.empty()) return;
  Event e = make(Kind::Text, 0, Vec2(0));
  e.name = std::string(utf8);
  push(std::move(e));
}

// Queues releases instead of clearing the flags, so the next frames report them as ordinary up
// edges. Forgetting the SDL fingers means that later motion of one still on the glass is ignored
// until it goes down again.
void Input::release_all() {
  for (auto& t : touches_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) touch_cancel(t.finger_id);
  for (int b = 0; b < 3; ++b)
    if (mouse_held_[b]) mouse_button(b, false);
  for (auto& k : held_keys_) key(k, false);
  sdl_fingers_.clear();
}

// ---- SDL ----

Vec2 Input::from_window(int x, int y) const {
  // SDL counts window points from the top-left; the game counts pixels from the bottom-left.
  Vec2 scale(1);
  // Without a known window size the scale stays 1. With 1280x720 points on 2560x1440 pixels the
  // scale is 2, and window point (100, 50) becomes (200, 1439 - 100) = (200, 1339).
  if (window_points_.x >= 1 && window_points_.y >= 1) scale = screen_ / window_points_;
  return Vec2(static_cast<float>(x) * scale.x, screen_.y - 1 - static_cast<float>(y) * scale.y);
}

// Maps SDL's finger number to the lowest id not in use: with ids 0 and 2 taken, a new finger gets
// 1. Without create, an unknown finger gives -1 and nothing is stored.
int Input::finger_for_sdl(long long sdl_finger, bool create) {
  if (auto it = sdl_fingers_.find(sdl_finger); it != sdl_fingers_.end()) return it->second;
  if (!create) return -1;
  int id = 0;
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (auto& [k, v] : sdl_fingers_)
      if (v == id) taken = true;
    if (!taken) break;
  }
  sdl_fingers_[sdl_finger] = id;
  return id;
}

void Input::handle_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window with y down. On a 1280x720 screen
      // (0.5, 0.25) becomes (640, 540).
      const Vec2 p(e.tfinger.x * screen_.x, (1.0f - e.tfinger.y) * screen_.y);
      const long long key = static_cast<long long>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        touch_begin(finger_for_sdl(key, true), p);
      } else {
        const int id = finger_for_sdl(key, false);
        if (id < 0) break;
        if (e.type == SDL_FINGERMOTION) {
          touch_move(id, p);
        } else {
          touch_end(id, p);
          // The id is free for a new finger at once. Its begin shares a channel with the end just
          // queued, so begin_frame still applies the two in separate frames.
          sdl_fingers_.erase(key);
        }
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) mouse_move(from_window(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = -1;
      if (e.button.button == SDL_BUTTON_LEFT) b = kMouseLeft;
      if (e.button.button == SDL_BUTTON_RIGHT) b = kMouseRight;
      if (e.button.button == SDL_BUTTON_MIDDLE) b = kMouseMiddle;
      if (b < 0) break;
      // The position is queued first, so the button changes where the pointer was at that moment.
      mouse_move(from_window(e.button.x, e.button.y));
      mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // A flipped wheel reports reversed signs; turning them back keeps y > 0 meaning away from
      // the user.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      mouse_wheel(Vec2(e.wheel.preciseX, e.wheel.preciseY) * flip);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const std::string n = key_name_from_sdl(e.key.keysym.sym);
      if (!n.empty()) key(n, e.type == SDL_KEYDOWN, e.key.repeat != 0);
      break;
    }
    case SDL_TEXTINPUT:
      text(e.text.text);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        // The drawable may have more pixels than the window has points (high-DPI screens).
        SDL_Window* w = SDL_GetWindowFromID(e.window.windowID);
        // The event's size is in window points and serves as the pixel size only if the window
        // cannot be found. Both sizes are stored, since from_window scales by their ratio.
        int pw = e.window.data1, ph = e.window.data2;
        if (w) SDL_GL_GetDrawableSize(w, &pw, &ph);
        window_points_ = Vec2(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2));
        set_screen_size(Vec2(static_cast<float>(pw), static_cast<float>(ph)));
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        release_all();
      }
      break;
    default:
      break;
  }
}

// ---- the frame ----

int Input::add_frame_hook(Hook when, std::function<void()> fn) {
  hooks_.push_back({next_hook_, when, std::move(fn)});
  return next_hook_++;
}

void Input::remove_frame_hook(int id) {
  std::erase_if(hooks_, [&](const Hooked& h) { return h.id == id; });
}

void Input::run_hooks(Hook when) {
  // A hook may add or remove hooks; run the ones present now, by id.
  std::vector<int> ids;
  for (auto& h : hooks_)
    if (h.when == when) ids.push_back(h.id);
  for (int id : ids) {
    // Looked up afresh for each id, because an earlier hook may have removed this one or made the
    // vector move its storage.
    auto it = std::find_if(hooks_.begin(), hooks_.end(), [&](const Hooked& h) { return h.id == id; });
    if (it == hooks_.end()) continue;
    auto fn = it->fn;  // the hook may remove itself while it runs
    fn();
  }
}

// Names the stream within which events must keep their order. Each finger and each key has its
// own, while the whole mouse shares "m", so a move queued after a held-back click cannot overtake
// it. Two different buttons pressed in one frame are therefore also spread over two frames.
std::string Input::channel(const Event& e) const {
  switch (e.kind) {
    case Kind::TouchBegin:
    case Kind::TouchMove:
    case Kind::TouchEnd:
    case Kind::TouchCancel: return "t" + std::to_string(e.id);
    case Kind::MouseMove:
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::Wheel: return "m";
    case Kind::KeyDown:
    case Kind::KeyUp: return "k" + e.name;
    case Kind::Text: return "x";
  }
  return "";
}

void Input::apply(const Event& e) {
  switch (e.kind) {
    case Kind::TouchBegin: {
      touch_device_ = true;
      if (find_touch(e.id)) break;  // a finger cannot go down twice
      touches_.push_back({e.id, TouchPhase::Began, e.pos, Vec2(0)});
      break;
    }
    case Kind::TouchMove:
    case Kind::TouchEnd:
    case Kind::TouchCancel: {
      for (auto& t : touches_) {
        // A finger that has ended keeps its final phase and position for the rest of the frame,
        // even if more events arrive for its id.
        if (t.finger_id != e.id || t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) continue;
        if (e.kind != Kind::TouchCancel) {
          // Moves within a frame add up: from (10, 10) to (12, 10) and then (15, 10) gives a delta
          // of (5, 0). A cancel carries no position, so it leaves both values alone.
          t.delta_position += e.pos - t.position;
          t.position = e.pos;
        }
        if (e.kind == Kind::TouchMove) {
          // A finger that moves in its first frame stays Began; otherwise the press would go
          // unseen.
          if (t.phase != TouchPhase::Began && t.delta_position != Vec2(0)) t.phase = TouchPhase::Moved;
        } else {
          t.phase = e.kind == Kind::TouchEnd ? TouchPhase::Ended : TouchPhase::Cancelled;
        }
      }
      break;
    }
    case Kind::MouseMove: mouse_pos_ = e.pos; break;
    case Kind::MouseDown:
      if (!mouse_held_[e.id]) {
        mouse_held_[e.id] = true;
        mouse_down_[e.id] = true;
      }
      break;
    case Kind::MouseUp:
      if (mouse_held_[e.id]) {
        mouse_held_[e.id] = false;
        mouse_up_[e.id] = true;
      }
      break;
    case Kind::Wheel: mouse_scroll_ += e.pos; break;
    case Kind::KeyDown:
      // Repeats are listed here for text editing, but a key already held gets no second down edge.
      presses_.push_back(e.name);
      if (!contains(held_keys_, e.name)) {
        held_keys_.push_back(e.name);
        down_keys_.push_back(e.name);
      }
      break;
    case Kind::KeyUp:
      if (contains(held_keys_, e.name)) {
        std::erase(held_keys_, e.name);
        up_keys_.push_back(e.name);
      }
      break;
    case Kind::Text: text_ += e.name; break;
  }
}

void Input::begin_frame(float) {
  ++frames_;
  // Runs before anything is cleared, so these hooks still see last frame's state, and what they
  // feed is applied below in this same frame.
  run_hooks(Hook::BeforeAdvance);

  // Last frame's ended touches go; the others rest until an event moves them.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; });
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.delta_position = Vec2(0);
  }
  for (int b = 0; b < 3; ++b) mouse_down_[b] = mouse_up_[b] = false;
  down_keys_.clear();
  up_keys_.clear();
  presses_.clear();
  text_.clear();
  mouse_scroll_ = Vec2(0);
  mouse_prev_ = mouse_pos_;

  // Apply the queue in order. A channel whose pressed state has changed this frame takes no more
  // events until the next frame (and keeps their order).
  std::vector<Event> later;
  // "changed" holds channels that had an edge this frame, "blocked" those with an event held back.
  // For press, move, release of one finger, the press and the move are applied and the release
  // blocks the channel; anything after it for that finger waits too, even a move. Text never
  // blocks, and neither does an auto-repeat by itself.
  std::vector<std::string> changed, blocked;
  for (auto& e : queue_) {
    const std::string ch = channel(e);
    const bool edge = e.kind == Kind::TouchBegin || e.kind == Kind::TouchEnd || e.kind == Kind::TouchCancel ||
                      e.kind == Kind::MouseDown || e.kind == Kind::MouseUp || (e.kind == Kind::KeyDown && !e.repeat) ||
                      e.kind == Kind::KeyUp;
    if (contains(blocked, ch) || (edge && contains(changed, ch))) {
      if (!contains(blocked, ch)) blocked.push_back(ch);
      later.push_back(std::move(e));
      continue;
    }
    apply(e);
    // Called only for events applied now, so a held-back event is reported in the frame that takes
    // it. The recorder must not feed events, as the loop is walking queue_.
    if (recorder_) recorder_(Taken{e.kind, e.id, e.pos, e.name, e.repeat});
    if (edge) changed.push_back(ch);
  }
  queue_ = std::move(later);
  // The net movement over the frame: moves that return to the starting point give zero.
  mouse_delta_ = mouse_pos_ - mouse_prev_;

  run_hooks(Hook::AfterAdvance);
}

// ---- key names ----

std::string normalise_key_name(std::string_view name) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "esc") return "escape";
  if (n == "enter") return "return";
  if (n == "del") return "delete";
  if (n == "spacebar" || n == " ") return "space";
  return n;
}

std::string key_name_from_sdl(int k) {
  switch (k) {
    case SDLK_SPACE: return "space";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_RETURN: return "return";
    case SDLK_KP_ENTER: return "keypad enter";
    case SDLK_ESCAPE: return "escape";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_TAB: return "tab";
    case SDLK_DELETE: return "delete";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    case SDLK_PAGEUP: return "page up";
    case SDLK_PAGEDOWN: return "page down";
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RSHIFT: return "right shift";
    case SDLK_LCTRL: return "left ctrl";
    case SDLK_RCTRL: return "right ctrl";
    case SDLK_LALT: return "left alt";
    case SDLK_RALT: return "right alt";
    default: break;
  }
  // Relies on SDL numbering F1 to F12 consecutively: SDLK_F3 - SDLK_F1 + 1 gives "f3".
  if (k >= SDLK_F1 && k <= SDLK_F12) return "f" + std::to_string(k - SDLK_F1 + 1);
  // SDL keycodes of printable keys are their ASCII characters. Space and delete lie just outside
  // this range and are named in the switch.
  if (k > 32 && k < 127) return normalise_key_name(std::string(1, static_cast<char>(k)));
  return "";
}

}  // namespace gy
