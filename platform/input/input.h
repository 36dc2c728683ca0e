#pragma once
// The one place the game reads the pointer, the fingers and the keyboard from.
//
// Coordinates: screen pixels of the window's drawable area with the origin at the BOTTOM-LEFT
// corner, x to the right and y up (the same convention as the interface layout and OpenGL's
// window coordinates). A touch moving up the screen has a positive delta_position.y.
//
// Every query answers for the current frame: the Input advances its state once per frame in
// begin_frame, so a touch is "began" in exactly one frame, "stationary" while it is held still,
// and "ended" (or "cancelled") in exactly one frame, after which it is gone.
//
// It is fed from two sides: SDL events through handle_event() (the window's event hook), and the
// feeding calls below (tests and scripts). Fed events wait in a queue and take effect at the next
// begin_frame. A finger, a mouse button or a key changes its pressed state at most once per frame:
// a release queued in the same frame as its press waits for the next frame, so a quick tap is
// never lost.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"

union SDL_Event;

namespace gy {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int finger_id = 0;        // small and stable while the finger is down; freed ids are reused
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0};         // pixels, origin bottom-left
  Vec2 delta_position{0};   // pixels moved since the previous frame (0 in the began frame)
};

enum MouseButton : int { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2 };

class Input : public SceneSystem {
 public:
  Input();
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The Input system added to a scene, or nullptr.
  static Input* of(const Scene& scene);

  // ---- Touches ----
  int touch_count() const { return static_cast<int>(touches_.size()); }
  // The i-th touch in the order the fingers went down; an empty touch when out of range.
  const Touch& touch(int i) const;
  const Touch* find_touch(int finger_id) const;
  // True once any touch has been seen (from SDL or fed), or when set. The game treats such a
  // device as a touch screen: it reads fingers for picks and clears the press guard when no
  // finger is down.
  bool is_touch_device() const { return touch_device_; }
  void set_touch_device(bool on) { touch_device_ = on; }

  // ---- Mouse (buttons: kMouseLeft, kMouseRight, kMouseMiddle) ----
  bool get_mouse_button(int button) const;       // held
  bool get_mouse_button_down(int button) const;  // went down this frame
  bool get_mouse_button_up(int button) const;    // went up this frame
  Vec2 mouse_position() const { return mouse_pos_; }
  Vec2 mouse_delta() const { return mouse_delta_; }    // pixels moved this frame
  Vec2 mouse_scroll() const { return mouse_scroll_; }  // wheel notches this frame, y > 0 away from the user

  // ---- Keyboard, by name: "w", "space", "left", "return", "escape", "backspace", "left shift" ----
  bool get_key(std::string_view name) const;
  bool get_key_down(std::string_view name) const;
  bool get_key_up(std::string_view name) const;
  // Text typed this frame (UTF-8), for input fields.
  const std::string& text_input() const { return text_; }
  // Every key press of this frame in order, auto-repeats included (for editing text).
  const std::vector<std::string>& key_presses() const { return presses_; }

  // ---- Screen ----
  Vec2 screen_size() const { return screen_; }
  void set_screen_size(Vec2 pixels);
  // A point of this Input's (origin bottom-left, y up) with the origin at the top-left and y down,
  // as the window and the renderer's camera count pixels; and back.
  Vec2 to_top_left(Vec2 p) const { return Vec2(p.x, screen_.y - 1 - p.y); }
  Vec2 from_top_left(Vec2 p) const { return Vec2(p.x, screen_.y - 1 - p.y); }

  // ---- Feeding (tests, scripts) ----
  void touch_begin(int finger_id, Vec2 position);
  void touch_move(int finger_id, Vec2 position);
  void touch_end(int finger_id, Vec2 position);
  void touch_cancel(int finger_id);
  // A touch that goes down in the next frame and up in the frame after.
  void tap(Vec2 position, int finger_id = 0);
  void mouse_move(Vec2 position);
  void mouse_button(int button, bool down);
  void mouse_wheel(Vec2 notches);
  void key(std::string_view name, bool down, bool repeat = false);
  void text(std::string_view utf8);
  // Lets go of every finger, button and key (the window lost focus).
  void release_all();

  // Feeds one SDL event (finger, mouse, keyboard, text, window size and focus). Mouse events
  // that SDL makes up from touches are ignored: the fingers arrive as touches.
  void handle_event(const SDL_Event& e);

  // ---- Frame ----
  enum class Hook { BeforeAdvance, AfterAdvance };
  // A call made in every begin_frame: BeforeAdvance hooks may feed events for this frame (the
  // script runner), AfterAdvance hooks read the new state (the interface dispatch).
  int add_frame_hook(Hook when, std::function<void()> fn);
  void remove_frame_hook(int id);

  void begin_frame(float real_dt) override;
  long long frames() const { return frames_; }

  // ---- Recording ----
  // What the Input takes in a frame, event by event, in the order it takes them (a recording of
  // the session replays them into the same frames).
  enum class Kind { TouchBegin, TouchMove, TouchEnd, TouchCancel, MouseMove, MouseDown, MouseUp, Wheel, KeyDown, KeyUp, Text };
  struct Taken {
    Kind kind;
    int id;           // finger id or mouse button
    Vec2 position;    // touches and the mouse; the wheel's notches
    std::string name; // key name or text
    bool repeat;
  };
  void set_recorder(std::function<void(const Taken&)> fn) { recorder_ = std::move(fn); }

 private:
  std::function<void(const Taken&)> recorder_;
  struct Event {
    Kind kind = Kind::Text;
    int id = 0;  // finger id or mouse button
    Vec2 pos{0};
    std::string name;  // key name or text
    bool repeat = false;
  };
  struct Hooked {
    int id;
    Hook when;
    std::function<void()> fn;
  };
  static Event make(Kind k, int id, Vec2 pos) {
    Event e;
    e.kind = k;
    e.id = id;
    e.pos = pos;
    return e;
  }
  void push(Event e) { queue_.push_back(std::move(e)); }
  std::string channel(const Event& e) const;
  void apply(const Event& e);
  void run_hooks(Hook when);
  int finger_for_sdl(long long sdl_finger, bool create);
  Vec2 from_window(int x, int y) const;

  std::vector<Touch> touches_;
  std::vector<Event> queue_;
  bool touch_device_ = false;

  bool mouse_held_[3] = {false, false, false};
  bool mouse_down_[3] = {false, false, false};
  bool mouse_up_[3] = {false, false, false};
  Vec2 mouse_pos_{0};
  Vec2 mouse_prev_{0};
  Vec2 mouse_delta_{0};
  Vec2 mouse_scroll_{0};

  std::vector<std::string> held_keys_;
  std::vector<std::string> down_keys_;
  std::vector<std::string> up_keys_;
  std::vector<std::string> presses_;
  std::string text_;

  Vec2 screen_{1280, 720};
  Vec2 window_points_{0};  // the window's size in SDL points when it differs from pixels
  std::unordered_map<long long, int> sdl_fingers_;
  std::vector<Hooked> hooks_;
  int next_hook_ = 1;
  long long frames_ = 0;
};

// The key name of an SDL keycode ("w", "space", "left"), or "" for a key without a name.
std::string key_name_from_sdl(int keycode);
// Lower case, with the usual aliases ("esc" is "escape", "enter" on the main keyboard is "return").
std::string normalise_key_name(std::string_view name);

}  // namespace gy
