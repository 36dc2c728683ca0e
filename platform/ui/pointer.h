#pragma once
// How widgets hear the pointer. The interface finds the topmost raycast target under a pointer
// and gives the press to the nearest object at or above it that takes presses, the drag to the
// nearest that takes drags and the wheel to the nearest that takes scrolling.
#include "platform/core/math.h"

namespace gy::ui {

class UiSystem;

inline constexpr int kMousePointer = -1;  // the left mouse button; fingers use their finger ids

struct PointerEvent {
  int pointer_id = kMousePointer;
  Vec2 position{0};        // screen pixels, origin bottom-left
  Vec2 press_position{0};  // where the pointer went down
  Vec2 delta{0};           // moved this frame
  UiSystem* ui = nullptr;
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;

  // Press (pointer down), release (pointer up, wherever it is) and click (released over the
  // object that took the press, when no drag took the pointer over).
  virtual bool takes_press() const { return false; }
  virtual void pointer_down(const PointerEvent&) {}
  virtual void pointer_up(const PointerEvent&) {}
  virtual void pointer_click(const PointerEvent&) {}

  // A drag starts once the pointer has moved drag_threshold() pixels (0: at the press).
  virtual bool takes_drag() const { return false; }
  virtual float drag_threshold() const { return 10; }
  virtual void drag_begin(const PointerEvent&) {}
  virtual void drag(const PointerEvent&) {}
  virtual void drag_end(const PointerEvent&) {}

  // Mouse wheel notches over the object (y > 0 away from the user).
  virtual bool takes_scroll() const { return false; }
  virtual void scroll(Vec2 /*notches*/) {}
};

// A component that says a press currently belongs to a panel (the editor panel's press guard).
// Scene code reads it through press_guard_down() without knowing the component's class.
class PressGuard {
 public:
  virtual ~PressGuard() = default;
  virtual bool guard_down() const = 0;
};

}  // namespace gy::ui

namespace gy {
class SceneObject;
namespace ui {
// True when some active component of `panel` is a press guard that is down.
bool press_guard_down(const SceneObject* panel);
}  // namespace ui
}  // namespace gy
