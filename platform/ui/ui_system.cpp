/*
 * Lays out the canvases, turns touches, mouse, wheel and keys into calls on widget handlers, and
 * lists and paints the result. Layout writes the screen rectangles that hit testing and drawing
 * read back, so layout() has to come before them. With an Input the work starts in dispatch(), run
 * from a frame hook; without one, begin_frame() just lays out. A held press lives in a Pointer
 * record from pointer_down() to pointer_up(), which keeps object references and not handler
 * pointers, because widget code can remove objects in between. Hit testing walks the tree in
 * exactly the reverse of the drawing order, so what is painted last is hit first.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/input/script.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/painter_gl.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_rect.h"

namespace gy::ui {

namespace {

bool usable(const Component& c) { return !c.dead_ && c.enabled; }

// The first handler on `o` that `want` accepts.
template <class Pred>
PointerHandler* handler_on(const SceneObject* o, Pred want) {
  // Null is accepted so that callers can pass what an emptied ObjRef gives back.
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (usable(*c))
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && want(*h)) return h;
  return nullptr;
}

// The nearest object at or above `o` with such a handler.
template <class Pred>
SceneObject* nearest_handler(SceneObject* o, Pred want) {
  // The walk starts at `o` itself and goes up, which is how a press on a label inside a button
  // reaches the button.
  for (; o; o = o->parent())
    if (handler_on(o, want)) return o;
  return nullptr;
}

auto takes_press = [](const PointerHandler& h) { return h.takes_press(); };
auto takes_drag = [](const PointerHandler& h) { return h.takes_drag(); };
auto takes_scroll = [](const PointerHandler& h) { return h.takes_scroll(); };

bool clips_children(const SceneObject& o) {
  if (auto* m = o.get<RectMask>(); m && m->enabled) return true;
  // The scroll view can be its own viewport, or the viewport can be its child; the second case is
  // looked up from the child's side below.
  if (auto* s = o.get<ScrollRect>(); s && s->enabled && s->clip && s->viewport_object() == &o) return true;
  if (const SceneObject* p = o.parent())  // a viewport object named by its scroll view
    if (auto* s = p->get<ScrollRect>(); s && s->enabled && s->clip && s->viewport_object() == &o) return true;
  return false;
}

// An enabled Image or Text answers with its raycast_target flag. If there is such a graphic but
// none accepts, the object is no target even when it carries a button; the handler test at the end
// counts just for objects without an enabled graphic. A hidden Text does not accept the pointer,
// yet still counts as a graphic.
bool is_raycast_target(const SceneObject& o) {
  bool graphic = false;
  if (auto* img = o.get<Image>(); img && img->enabled) {
    if (img->raycast_target) return true;
    graphic = true;
  }
  if (auto* t = o.get<Text>(); t && t->enabled) {
    if (t->raycast_target && !t->hidden) return true;
    graphic = true;
  }
  // A widget with no picture of its own still takes the pointer over its rectangle.
  return !graphic && handler_on(&o, [](const PointerHandler& h) { return h.takes_press() || h.takes_drag() || h.takes_scroll(); });
}

// The scroll view whose content `o` is, when `o` is a child of its viewport.
ScrollRect* scroll_owning(const SceneObject& o) {
  const SceneObject* p = o.parent();
  // Two levels are enough: the parent when the scroll view is its own viewport, or the grandparent
  // when the viewport sits between the scroll view and its content.
  for (int up = 0; p && up < 2; ++up, p = p->parent())
    if (auto* s = p->get<ScrollRect>(); s && s->enabled && s->content_object() == &o && o.parent() == s->viewport_object())
      return s;
  return nullptr;
}

// Layout calls this before it visits the children, so a change made to a child here takes effect
// in the same pass. Disabled widgets are refreshed too, as just the dead ones are skipped.
void refresh_widgets(SceneObject& o, double time) {
  for (auto& c : o.components()) {
    if (c->dead_) continue;
    Component* k = c.get();
    if (auto* b = dynamic_cast<Button*>(k)) b->look.apply(o);
    else if (auto* t = dynamic_cast<Toggle*>(k)) t->look.apply(o), t->refresh();
    else if (auto* s = dynamic_cast<Slider*>(k)) s->look.apply(o), s->refresh();
    else if (auto* sb = dynamic_cast<Scrollbar*>(k)) sb->look.apply(o), sb->refresh();
    else if (auto* f = dynamic_cast<InputField*>(k)) f->look.apply(o), f->refresh(time);
  }
}

// The first usable widget of these five kinds decides. An object whose press handler is of another
// kind has no such flag to ask and counts as interactable.
bool interactable_handler(const SceneObject* o) {
  for (auto& c : o->components()) {
    if (!usable(*c)) continue;
    if (auto* b = dynamic_cast<Button*>(c.get())) return b->look.interactable;
    if (auto* t = dynamic_cast<Toggle*>(c.get())) return t->look.interactable;
    if (auto* s = dynamic_cast<Slider*>(c.get())) return s->look.interactable;
    if (auto* s = dynamic_cast<Scrollbar*>(c.get())) return s->look.interactable;
    if (auto* f = dynamic_cast<InputField*>(c.get())) return f->look.interactable;
  }
  return true;
}

}  // namespace

UiSystem::UiSystem(Scene& scene, Input* input, std::vector<std::string> font_paths)
    : scene_(scene), input_(input), fonts_(std::move(font_paths)) {
  // The hook captures `this`, so its id is kept for the destructor to take it out of the Input
  // again.
  if (input_) hook_id_ = input_->add_frame_hook(Input::Hook::AfterAdvance, [this] { dispatch(); });
}

UiSystem::~UiSystem() {
  if (input_) input_->remove_frame_hook(hook_id_);
}

UiSystem* UiSystem::of(const Scene& scene) {
  for (SceneSystem* s : scene.systems())
    if (auto* u = dynamic_cast<UiSystem*>(s)) return u;
  return nullptr;
}

Vec2 UiSystem::screen_size() const { return input_ ? input_->screen_size() : own_screen_; }

void UiSystem::set_screen_size(Vec2 px) {
  // A size under one pixel is ignored and the last usable one stays, since layout() divides the
  // screen by a scale worked out from it.
  if (px.x < 1 || px.y < 1) return;
  if (input_) input_->set_screen_size(px);
  own_screen_ = px;
}

SceneObject* UiSystem::root() const { return scene_.find_with_tag(root_tag_); }

// ---- canvases and layout ----

void UiSystem::collect_canvases() {
  std::erase_if(canvases_, [](const ObjRef& r) { return !r; });
  // The whole scene is walked once, to find canvases that were there before this system; later
  // ones arrive through on_component_added(). One of those may already be listed when the walk
  // runs, hence the duplicate test.
  if (scanned_) return;
  scanned_ = true;
  auto walk = [&](auto&& self, SceneObject* o) -> void {
    if (o->get<Canvas>() && std::find(canvases_.begin(), canvases_.end(), o) == canvases_.end()) canvases_.emplace_back(o);
    for (auto& c : o->children()) self(self, c.get());
  };
  for (auto& r : scene_.roots()) walk(walk, r.get());
}

void UiSystem::on_component_added(Component* c) {
  if (dynamic_cast<Canvas*>(c) && std::find(canvases_.begin(), canvases_.end(), c->object()) == canvases_.end())
    canvases_.emplace_back(c->object());
}

void UiSystem::on_object_removing(SceneObject* o) {
  std::erase_if(canvases_, [&](const ObjRef& r) { return !r || r.get() == o; });
}

// Gives the active outermost canvases from back to front: drawing goes through them forwards,
// topmost_at() backwards. The sort is stable, so canvases with equal sort_order keep their place
// in the list: A, B and C with orders 0, 5 and 0 come out as A, C, B.
std::vector<SceneObject*> UiSystem::sorted_canvases() {
  collect_canvases();
  std::vector<SceneObject*> out;
  for (auto& r : canvases_) {
    SceneObject* o = r.get();
    if (!o || !o->active_in_hierarchy()) continue;
    bool nested = false;  // a canvas inside another lays out as a plain rectangle of it
    for (SceneObject* p = o->parent(); p; p = p->parent())
      if (p->get<Canvas>()) nested = true;
    if (!nested) out.push_back(o);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](SceneObject* a, SceneObject* b) { return a->get<Canvas>()->sort_order < b->get<Canvas>()->sort_order; });
  return out;
}

// A canvas that has another above it is passed over, so the scale comes from the outermost one,
// the same that layout() uses for the whole tree below it.
float UiSystem::scale_of(const SceneObject* o) const {
  for (; o; o = o->parent())
    if (auto* c = o->get<Canvas>()) {
      bool nested = false;
      for (SceneObject* p = o->parent(); p; p = p->parent())
        if (p->get<Canvas>()) nested = true;
      if (!nested) return c->scale_for(screen_size());
    }
  return 1;
}

void UiSystem::layout() {
  const Vec2 screen = screen_size();
  for (SceneObject* c : sorted_canvases()) {
    const float s = c->get<Canvas>()->scale_for(screen);
    // Layout works in canvas units and the transform brings them back to pixels: a 1920x1080
    // screen at scale 1.5 gives a local rectangle of 1280x720.
    const Rect local{Vec2(0), screen / s};
    const Xform xf{Vec2(0), Vec2(s)};
    if (auto* r = c->get<UiRect>()) r->set_layout(local, xf, Rect{Vec2(0), screen});
    refresh_widgets(*c, scene_.clock().real_time);
    if (auto* g = c->get<LayoutGroup>()) g->arrange(local);
    for (size_t i = 0; i < c->child_count(); ++i) layout_node(*c->child(i), local, xf, s);
  }
}

void UiSystem::layout_node(SceneObject& o, const Rect& parent_local, const Xform& parent_xf, float scale) {
  UiRect* r = o.get<UiRect>();
  // The walk stops at an inactive object and clears just its own rectangle. Its descendants keep
  // their earlier ones, but hit() and draw_node() stop at the same test and don't reach them.
  if (!o.active_self() || o.destroyed()) {
    if (r) r->clear_layout();
    return;
  }
  // An object without a UiRect hands its parent's rectangle and transform on to its children
  // unchanged.
  Rect local = parent_local;
  Xform xf = parent_xf;
  if (r) {
    // Fitting to the contents and placing scrolled content come before rect_in_parent(), so that
    // what they change in the rectangle's settings counts in this pass.
    if (auto* g = o.get<LayoutGroup>()) g->fit(*r, parent_local);
    if (ScrollRect* s = scroll_owning(o)) s->place_content(parent_local);
    const Rect in_parent = r->rect_in_parent(parent_local);
    // The object's own space has its origin at the pivot, so local scale grows or shrinks it
    // around that point. With a parent at origin 0 and scale 2, a rectangle at (100,50) of size
    // 200x40 and a centred pivot: the pivot is at (200,70), the screen origin at (400,140), the
    // local minimum at (-100,-20), and the screen rectangle starts at (200,100) with size 400x80.
    const Vec2 pivot_pos = in_parent.min + in_parent.size * r->pivot;
    const Vec3 ls = o.local_scale();
    xf.origin = parent_xf.apply(pivot_pos);
    xf.scale = parent_xf.scale * Vec2(ls.x, ls.y);
    local = Rect{-in_parent.size * r->pivot, in_parent.size};
    r->set_layout(local, xf, xf.apply(local));
  }
  refresh_widgets(o, scene_.clock().real_time);
  if (auto* g = o.get<LayoutGroup>()) g->arrange(local);
  for (size_t i = 0; i < o.child_count(); ++i) layout_node(*o.child(i), local, xf, scale);
}

// ---- hit testing ----

SceneObject* UiSystem::hit(SceneObject& o, Vec2 p, const Rect& clip_in, bool has_clip_in) {
  if (!o.active_self() || o.destroyed()) return nullptr;
  const UiRect* r = o.get<UiRect>();
  const bool has_rect = r && r->laid_out();
  bool has_clip = has_clip_in;
  Rect clip = clip_in;
  if (has_rect && clips_children(o)) {
    clip = has_clip ? clip.intersect(r->rect()) : r->rect();
    has_clip = true;
  }
  // A point outside the clip skips the whole subtree, so scrolled-out rows can't be hit even
  // though their rectangles contain it.
  if (!has_clip || clip.contains(p))
    for (size_t i = o.child_count(); i-- > 0;)
      if (SceneObject* h = hit(*o.child(i), p, clip, has_clip)) return h;
  if (has_rect && is_raycast_target(o) && r->rect().contains(p) && (!has_clip || clip.contains(p))) return &o;
  return nullptr;
}

SceneObject* UiSystem::widget_at(Vec2 p) {
  layout();
  return topmost_at(p);
}

// Uses the rectangles as they stand, so a layout must have run before. Whether objects are active
// is read live: a panel hidden by a handler a moment ago is already passed over.
SceneObject* UiSystem::topmost_at(Vec2 p) {
  auto canvases = sorted_canvases();
  for (size_t i = canvases.size(); i-- > 0;)
    if (SceneObject* h = hit(*canvases[i], p, Rect{}, false)) return h;
  return nullptr;
}

// ---- pointer routing ----

UiSystem::Pointer* UiSystem::find_pointer(int id) {
  for (auto& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

bool UiSystem::pointer_on_ui(int id) const {
  for (auto& p : pointers_)
    if (p.id == id) return p.on_ui;
  return false;
}

void UiSystem::pointer_down(int id, Vec2 pos) {
  // A second press under an id still held ends the first as cancelled, so its widget hears a
  // release but no click.
  if (find_pointer(id)) pointer_up(id, pos, true);
  Pointer ptr;
  ptr.id = id;
  ptr.position = ptr.press_position = pos;
  SceneObject* target = topmost_at(pos);
  ptr.on_ui = target != nullptr;
  if (target) {
    // The press and the drag are searched for separately and may land on different objects: on a
    // button inside a scroll view the button takes the press and the scroll view the drag.
    ptr.press = nearest_handler(target, takes_press);
    ptr.drag = nearest_handler(target, takes_drag);
    for (SceneObject* o = target; o; o = o->parent())
      if (auto* pe = o->get<PointerEvents>(); pe && pe->enabled) ptr.observers.emplace_back(o);
  }
  // A press anywhere but on the focused field ends its input.
  if (InputField* f = focused(); f && f->object() != ptr.press.get()) set_focus(nullptr);

  // The handlers called below can change pointers_, so the rest of the method works on these local
  // copies and not on the stored record.
  const ObjRef press = ptr.press, drag = ptr.drag;
  const auto observers = ptr.observers;
  // A handler without a drag threshold starts its drag with the press and doesn't wait for a first
  // move.
  const bool drag_now = drag && handler_on(drag.get(), takes_drag)->drag_threshold() <= 0;
  ptr.dragging = drag_now;
  // Stored before any handler runs, so pointer_on_ui() already answers for this pointer inside
  // them. A press that missed the interface is stored as well, with on_ui false.
  pointers_.push_back(ptr);

  const PointerEvent ev{id, pos, pos, Vec2(0), this};
  if (PointerHandler* h = press ? handler_on(press.get(), takes_press) : nullptr) h->pointer_down(ev);
  for (auto& o : observers)
    if (o && o->active_in_hierarchy())
      if (auto* pe = o->get<PointerEvents>()) pe->on_press.invoke(*o);
  if (drag_now)
    if (PointerHandler* h = drag ? handler_on(drag.get(), takes_drag) : nullptr) h->drag_begin(ev);
}

void UiSystem::pointer_move(int id, Vec2 pos) {
  Pointer* ptr = find_pointer(id);
  if (!ptr) return;
  const Vec2 delta = pos - ptr->position;
  // Kept up to date even when nothing takes the drag or the threshold isn't reached, so the next
  // delta covers one move and not the whole way.
  ptr->position = pos;
  PointerHandler* dh = ptr->drag ? handler_on(ptr->drag.get(), takes_drag) : nullptr;
  if (!dh) return;
  const PointerEvent ev{id, pos, ptr->press_position, delta, this};
  if (!ptr->dragging) {
    // Measured from where the press began. With a threshold of 10, moves from 0 to 6 and then to
    // 12 start the drag on the second one; its event has a delta of 6, while its distance from the
    // press position is 12.
    if (glm::length(pos - ptr->press_position) < dh->drag_threshold()) return;
    ptr->dragging = true;
    // The drag takes the pointer: the press it began as ends without a click.
    if (ptr->press && ptr->press != ptr->drag) {
      const ObjRef press = ptr->press;
      // Cleared before the release is sent, so that pointer_up() doesn't release the same widget
      // again. When one object takes both press and drag, this branch is skipped and a click stays
      // possible.
      ptr->press = ObjRef();
      ptr->eligible_for_click = false;
      if (PointerHandler* ph = handler_on(press.get(), takes_press)) ph->pointer_up(ev);
    }
    dh = ptr->drag ? handler_on(ptr->drag.get(), takes_drag) : nullptr;
    if (dh) dh->drag_begin(ev);
    // drag_begin() may run code that adds or ends pointers, which can move or remove the record,
    // so it is looked up again by id.
    ptr = find_pointer(id);
    if (!ptr || !ptr->drag) return;
    dh = handler_on(ptr->drag.get(), takes_drag);
  }
  if (dh && ptr->drag->active_in_hierarchy()) dh->drag(ev);
}

// Ends a press. A cancelled one still sends the release and the end of a drag, and leaves out just
// the click.
void UiSystem::pointer_up(int id, Vec2 pos, bool cancelled) {
  Pointer* found = find_pointer(id);
  if (!found) return;
  // The record is copied and taken out before the handlers run, so within them the pointer already
  // counts as lifted and its id is free for a new press.
  const Pointer ptr = *found;
  std::erase_if(pointers_, [&](const Pointer& p) { return p.id == id; });
  const PointerEvent ev{id, pos, ptr.press_position, pos - ptr.position, this};

  // Release first (also to a widget hidden meanwhile: a held control always hears its release),
  // then the panels above it, then the click, so a click that hides a panel comes last.
  if (PointerHandler* h = ptr.press ? handler_on(ptr.press.get(), takes_press) : nullptr) h->pointer_up(ev);
  for (auto& o : ptr.observers)
    if (o && o->active_in_hierarchy())
      if (auto* pe = o->get<PointerEvents>()) pe->on_release.invoke(*o);
  if (!cancelled && ptr.eligible_for_click && ptr.press && ptr.press->active_in_hierarchy()) {
    SceneObject* under = topmost_at(pos);
    // A click needs the release to be over something that leads to the same press handler. Sliding
    // off a button and back before letting go therefore still clicks it.
    if (under && nearest_handler(under, takes_press) == ptr.press.get())
      if (PointerHandler* h = handler_on(ptr.press.get(), takes_press)) h->pointer_click(ev);
  }
  if (ptr.dragging)
    if (PointerHandler* h = ptr.drag ? handler_on(ptr.drag.get(), takes_drag) : nullptr) h->drag_end(ev);
}

// Runs once per frame on a single layout, which all the events of that frame share.
void UiSystem::dispatch() {
  if (!input_) return;
  layout();
  for (int i = 0; i < input_->touch_count(); ++i) {
    const Touch t = input_->touch(i);
    switch (t.phase) {
      case TouchPhase::Began: pointer_down(t.finger_id, t.position); break;
      case TouchPhase::Moved: pointer_move(t.finger_id, t.position); break;
      case TouchPhase::Stationary: break;
      case TouchPhase::Ended: pointer_up(t.finger_id, t.position, false); break;
      case TouchPhase::Cancelled: pointer_up(t.finger_id, t.position, true); break;
    }
  }
  const Vec2 m = input_->mouse_position();
  // Down, move and up are tested in this order, so a press and release that fall in the same frame
  // both arrive and can make a click.
  if (input_->get_mouse_button_down(kMouseLeft)) pointer_down(kMousePointer, m);
  if (input_->get_mouse_button(kMouseLeft) && input_->mouse_delta() != Vec2(0)) pointer_move(kMousePointer, m);
  if (input_->get_mouse_button_up(kMouseLeft)) pointer_up(kMousePointer, m, false);
  if (input_->mouse_scroll() != Vec2(0))
    if (SceneObject* o = nearest_handler(topmost_at(m), takes_scroll))
      handler_on(o, takes_scroll)->scroll(input_->mouse_scroll());
  // Keys come after the pointers, so text typed in the same frame as a press goes to the field
  // that the press has just focused.
  handle_keyboard();
}

void UiSystem::begin_frame(float) {
  // With an Input the work happens in its frame hook, right after it takes this frame's events.
  if (!input_) layout();
}

// ---- press by path ----

namespace {

// The object at a path of child names, skipping objects that are being removed this frame (a list
// rebuilt in the same frame holds its old entries until the frame ends).
SceneObject* find_live(SceneObject* base, std::string_view path) {
  SceneObject* o = base;
  while (o && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Empty names are skipped, so "a//b" and "/a/b" lead to the same object as "a/b", and an empty
    // path gives `base` itself.
    if (name.empty()) continue;
    SceneObject* next = nullptr;
    for (const auto& c : o->children())
      if (c->name == name && !c->destroyed() && !c->removal_pending()) {
        next = c.get();
        break;
      }
    o = next;
  }
  return o;
}

}  // namespace

// Plays a whole click in one call, with the same order of press, release and click as the pointer
// methods. It does no hit test, so a widget covered by another can still be pressed. True means
// that the events were sent, even if a handler removed the widget on the way.
bool UiSystem::press(std::string_view path, std::string* error) {
  auto fail = [&](std::string m) {
    if (error) *error = std::move(m);
    return false;
  };
  SceneObject* base = root();
  SceneObject* o = base ? find_live(base, path) : nullptr;
  if (!o) o = scene_.find(path);
  // The scene-wide search may return an object already on its way out, which find_live() would
  // have skipped.
  if (o && (o->removal_pending() || o->destroyed())) o = nullptr;
  if (!o) return fail("no interface object at '" + std::string(path) + "'");
  if (!o->active_in_hierarchy()) return fail("'" + std::string(path) + "' is hidden");
  layout();
  // The handler may sit above the named object, so a path to a button's label presses the button.
  SceneObject* target = nearest_handler(o, takes_press);
  if (!target) return fail("'" + std::string(path) + "' is not a button, toggle, slider or input field");
  if (!interactable_handler(target)) return fail("'" + std::string(path) + "' is not interactable");

  // A pointer of its own, so that fingers and the mouse held meanwhile are left alone.
  int id = -1000;
  while (find_pointer(id)) --id;
  UiRect* r = o->get<UiRect>();
  // The centre is that of the named object, which may differ from the widget that takes the press.
  const Vec2 at = r && r->laid_out() ? r->rect().center() : Vec2(0);
  Pointer ptr;
  ptr.id = id;
  ptr.position = ptr.press_position = at;
  // The drag is left empty, so a press by path does not start one.
  ptr.press = target;
  ptr.on_ui = true;
  for (SceneObject* x = o; x; x = x->parent())
    if (auto* pe = x->get<PointerEvents>(); pe && pe->enabled) ptr.observers.emplace_back(x);
  if (InputField* f = focused(); f && f->object() != target) set_focus(nullptr);
  pointers_.push_back(ptr);

  const PointerEvent ev{id, at, at, Vec2(0), this};
  if (PointerHandler* h = handler_on(target, takes_press)) h->pointer_down(ev);
  for (auto& x : ptr.observers)
    if (x && x->active_in_hierarchy())
      if (auto* pe = x->get<PointerEvents>()) pe->on_press.invoke(*x);
  // Taken out before the release, as in pointer_up(); from here on the local copy is used, and its
  // references show whether the widget still exists.
  std::erase_if(pointers_, [&](const Pointer& p) { return p.id == id; });
  if (PointerHandler* h = ptr.press ? handler_on(ptr.press.get(), takes_press) : nullptr) h->pointer_up(ev);
  for (auto& x : ptr.observers)
    if (x && x->active_in_hierarchy())
      if (auto* pe = x->get<PointerEvents>()) pe->on_release.invoke(*x);
  if (ptr.press && ptr.press->active_in_hierarchy())
    if (PointerHandler* h = handler_on(ptr.press.get(), takes_press)) h->pointer_click(ev);
  return true;
}

bool UiSystem::type_text(std::string_view utf8, std::string* error) {
  InputField* f = focused();
  if (!f) {
    if (error) *error = "no input field has the keyboard focus (press one first)";
    return false;
  }
  f->type(utf8);
  f->submit();
  return true;
}

void UiSystem::connect_script(ScriptHooks& hooks) {
  // Both hooks capture `this`, so they must not be called once this system is gone.
  hooks.press = [this](const std::string& path, std::string& err) { return press(path, &err); };
  hooks.type = [this](const std::string& text, std::string& err) { return type_text(text, &err); };
}

// ---- focus and keyboard ----

InputField* UiSystem::focused() const {
  // The focus is kept as a reference to the object, not to the field, so it reads as no focus once
  // the object is gone or has lost its InputField.
  SceneObject* o = focus_.get();
  return o ? o->get<InputField>() : nullptr;
}

void UiSystem::set_focus(InputField* field) {
  InputField* old = focused();
  if (old == field) {
    // Giving the focus to the field that has it calls gain_focus() again; clearing an empty focus
    // does nothing.
    if (field) field->gain_focus();
    return;
  }
  // Switched before the old field is told, so code run by lose_focus() already sees the new state.
  // That code may move the focus again, and the new field is told just if it still has it.
  focus_ = field ? ObjRef(field->object()) : ObjRef();
  if (old) old->lose_focus();
  if (field && focused() == field) field->gain_focus();
}

void UiSystem::handle_keyboard() {
  InputField* f = focused();
  if (!f) return;
  // A field that was hidden or disabled while focused gives the focus up, and this frame's keys
  // are dropped.
  if (!f->is_active_and_enabled()) {
    set_focus(nullptr);
    return;
  }
  // Text goes in before the named keys, so letters and a return arriving in one frame are
  // submitted together.
  if (!input_->text_input().empty()) f->type(input_->text_input());
  for (const std::string& k : input_->key_presses()) {
    // Submitting or ending the edit can move the focus; the remaining keys then go to nobody.
    if (focused() != f) return;
    if (k == "backspace") f->backspace();
    else if (k == "return" || k == "keypad enter") f->submit();
    else if (k == "escape") f->end_edit();
  }
}

// ---- drawing ----

const DrawList& UiSystem::build_draw_list() {
  ++draw_count_;
  for (int attempt = 0; attempt < 2; ++attempt) {
    layout();
    draw_list_.clear();
    // Asking for a glyph can empty the atlas, which makes the texture places already listed stale.
    // A changed generation shows this, and the list is then built a second time.
    const int generation = fonts_.atlas().generation();
    const Vec2 screen = screen_size();
    for (SceneObject* c : sorted_canvases()) {
      screen_rect_fallback_ = Rect{Vec2(0), screen};
      draw_node(*c, c->get<Canvas>()->scale_for(screen), false, Rect{}, draw_list_);
    }
    // The glyph atlas was emptied to make room while listing: list again with fresh places.
    if (fonts_.atlas().generation() == generation) break;
  }
  // A text not drawn in this pass loses its cached layout and is laid out afresh when it shows
  // again. Text boxes keep no other claim on an entry, so the cache stays as small as what is
  // drawn.
  std::erase_if(text_cache_, [&](const auto& e) { return e.second.used != draw_count_; });
  return draw_list_;
}

void UiSystem::draw_node(SceneObject& o, float scale, bool has_clip, Rect clip, DrawList& out) {
  if (!o.active_self() || o.destroyed()) return;
  const UiRect* r = o.get<UiRect>();
  Rect rect = r && r->laid_out() ? r->rect() : screen_rect_fallback_;
  const Rect saved = screen_rect_fallback_;
  // Descendants without a laid-out rectangle of their own draw into the nearest one above. The old
  // value is put back at the end so that siblings don't inherit it.
  screen_rect_fallback_ = rect;
  if (auto* img = o.get<Image>(); img && img->enabled) draw_image(o, scale, rect, has_clip, clip, out);
  if (auto* t = o.get<Text>(); t && t->enabled && !t->hidden) draw_text(o, scale, rect, has_clip, clip, out);
  // The clip starts after the object's own image and text, so it limits the children. It is passed
  // by value and ends with this subtree.
  if (clips_children(o)) {
    clip = has_clip ? clip.intersect(rect) : rect;
    has_clip = true;
  }
  for (size_t i = 0; i < o.child_count(); ++i) draw_node(*o.child(i), scale, has_clip, clip, out);
  screen_rect_fallback_ = saved;
}

void UiSystem::draw_image(SceneObject& o, float scale, const Rect& rect, bool has_clip, const Rect& clip, DrawList& out) {
  const Image& img = *o.get<Image>();
  const Color color = img.draw_color();
  if (color.a <= 0.001f || rect.empty()) return;
  DrawItem it;
  it.owner = &o;
  it.rect = rect;
  it.color = color;
  it.has_clip = has_clip;
  it.clip = clip;
  it.border = img.border_width * scale;
  it.border_color = img.border_color;

  // What to draw: a picture, or a shape.
  std::shared_ptr<const Picture> pic = img.picture;
  // A texture comes first, then the picture, then the sprite name. Without a picture, an empty
  // name or one of the rounded and circle names makes a shape, and other names are looked up in
  // the library. "rounded:8" at scale 1.5 gives a radius of 12 pixels; a circle takes half the
  // shorter side, which is in pixels already and needs no scale.
  float radius = 0;
  const std::string& sp = img.sprite;
  if (img.texture) {
    it.kind = DrawItem::Kind::Picture;
    it.texture = img.texture;
  } else if (!pic && (sp.empty() || sp == "rounded" || sp.starts_with("rounded:") || sp == "circle")) {
    if (sp.empty()) radius = img.corner_radius * scale;
    if (sp == "rounded") radius = (img.corner_radius > 0 ? img.corner_radius : 12) * scale;
    if (sp.starts_with("rounded:")) radius = std::strtof(sp.c_str() + 8, nullptr) * scale;
    if (sp == "circle") radius = std::min(rect.size.x, rect.size.y) * 0.5f;
  } else {
    if (!pic) pic = sprites_.find(sp);
    // A name the library doesn't know leaves the item as a plain shape with square corners.
    if (pic) {
      it.kind = DrawItem::Kind::Picture;
      it.picture = pic.get();
      if (img.preserve_aspect && pic->width > 0 && pic->height > 0) {
        const float want = static_cast<float>(pic->width) / static_cast<float>(pic->height);
        Vec2 s = rect.size;
        // Shrinks the side that is too long: a 200x100 picture in a 300x300 rectangle wants a
        // ratio of 2, so the height becomes 150 and the result is centred.
        if (s.x / s.y > want) s.x = s.y * want; else s.y = s.x / want;
        it.rect = Rect{rect.center() - s * 0.5f, s};
      }
    }
  }
  it.radius = std::max(0.0f, radius);

  // Filling part of it.
  const float a = std::clamp(img.fill_amount, 0.0f, 1.0f);
  // Rectangle and texture range are cut by the same share, so a picture is uncovered and not
  // squeezed. The start has to move before the size shrinks: 200 pixels wide at a fill of 0.25
  // from the far side moves by 150 and keeps 50.
  switch (img.fill()) {
    case FillMethod::Horizontal:
      if (img.fill_origin == 1) {
        it.rect.min.x += it.rect.size.x * (1 - a);
        it.uv.min.x += it.uv.size.x * (1 - a);
      }
      it.rect.size.x *= a;
      it.uv.size.x *= a;
      break;
    case FillMethod::Vertical:
      if (img.fill_origin == 1) {
        it.rect.min.y += it.rect.size.y * (1 - a);
      } else {
        // Screen y grows upwards while texture v runs from the top of the picture down, so here
        // the texture start moves when the rectangle's doesn't: a fill from the bottom shows the
        // lower part of the picture.
        it.uv.min.y += it.uv.size.y * (1 - a);
      }
      it.rect.size.y *= a;
      it.uv.size.y *= a;
      break;
    case FillMethod::Radial:
      it.radial_fill = a;
      it.radial_origin = img.fill_origin;
      it.clockwise = img.fill_clockwise;
      break;
    case FillMethod::None: break;
  }
  // Tested again because a fill of zero, horizontal or vertical, leaves nothing to draw.
  if (it.rect.empty()) return;

  // Pushed ahead of the shape so that it lies beneath, and lowered by 0.35 of its softness: a
  // shadow of 10 at scale 2 is 20 pixels soft and sits 7 pixels lower. Its strength follows the
  // image's alpha, so both fade together.
  if (img.shadow > 0 && it.kind == DrawItem::Kind::Shape) {
    DrawItem sh = it;
    const float s = img.shadow * scale;
    sh.rect.min.y -= s * 0.35f;
    sh.color = Color{0, 0, 0, 0.3f * color.a};
    sh.softness = s;
    sh.border = 0;
    sh.radial_fill = -1;
    out.push_back(sh);
  }
  out.push_back(it);
}

void UiSystem::draw_text(SceneObject& o, float scale, const Rect& rect, bool has_clip, const Rect& clip, DrawList& out) {
  const Text& t = *o.get<Text>();
  const std::string& shown = shown_text(t.text);
  // An empty text goes on when it shows a caret, so an empty input field can still draw one.
  if ((shown.empty() && !t.show_caret) || t.color.a <= 0.001f || !fonts_.ok()) return;
  const int start_px = std::max(1, static_cast<int>(std::lround(t.font_size * scale)));
  const int min_px = std::max(1, static_cast<int>(std::lround(t.min_font_size * scale)));
  const float max_w = t.wrap ? rect.size.x : 0;
  TextCache& c = text_cache_[&t];
  // A count of zero marks a new entry, as the first build already counts as 1. The box size
  // matters just with wrapping or best fit; otherwise it merely shifts the alignment, which is
  // worked out afresh below, as are position and colour.
  if (c.used == 0 || c.text != shown || c.start_px != start_px || c.spacing != t.line_spacing || c.wrap != t.wrap ||
      c.best_fit != t.best_fit || c.min_px != min_px || (c.box != rect.size && (t.wrap || t.best_fit))) {
    c.text = shown;
    // The starting size is stored apart from the final one: best fit may lower px, and comparing
    // against that would lay the text out again in each frame.
    c.start_px = c.px = start_px;
    c.spacing = t.line_spacing;
    c.wrap = t.wrap;
    c.best_fit = t.best_fit;
    c.min_px = min_px;
    c.box = rect.size;
    c.layout = fonts_.layout(shown, static_cast<float>(c.px), max_w, t.line_spacing);
    // Smaller until it fits, and until no word is split over two lines ("Написат/ь" on a narrow
    // button) unless the smallest size still has to.
    while (t.best_fit && c.px > min_px &&
           (c.layout.size.y > rect.size.y + 0.5f || c.layout.size.x > rect.size.x + 0.5f || c.layout.split_words > 0)) {
      // Goes down pixel by pixel to find the largest size that fits: from 24 with a minimum of 12,
      // a text that first fits at 20 is laid out five times, once.
      --c.px;
      c.layout = fonts_.layout(shown, static_cast<float>(c.px), max_w, t.line_spacing);
    }
  }
  c.used = draw_count_;
  const int px = c.px;
  const TextLayout& lay = c.layout;
  const Vec2 al = t.align();
  // The upper edge of the text block. With the rectangle's bottom at 100, a height of 60, a text
  // 20 high and a vertical alignment of 0.5, it is 100 + 20 + 20 = 140, which leaves 20 pixels
  // above and below.
  const float top = rect.min.y + lay.size.y + (rect.size.y - lay.size.y) * al.y;
  auto emit = [&](Vec2 offset, Color c) {
    for (size_t line = 0; line < lay.line_widths.size(); ++line) {
      const float x0 = rect.min.x + (rect.size.x - lay.line_widths[line]) * al.x;
      const size_t end = line + 1 < lay.line_starts.size() ? lay.line_starts[line + 1] : lay.glyphs.size();
      for (size_t i = lay.line_starts[line]; i < end; ++i) {
        const auto& g = lay.glyphs[i];
        const AtlasGlyph& ag = fonts_.glyph(g.face, g.glyph, px);
        // Glyphs without a picture, such as a space, take up room in the layout but add no item.
        if (ag.size.x <= 0) continue;
        DrawItem it;
        it.kind = DrawItem::Kind::Glyph;
        it.owner = &o;
        // Rounded to whole pixels so that the glyph bitmaps line up with the screen and stay
        // sharp.
        const Vec2 pen(std::round(x0 + g.pen.x + offset.x), std::round(top + g.pen.y + offset.y));
        it.rect = Rect{pen + ag.offset, ag.size};
        it.uv = ag.uv;
        it.color = c;
        it.has_clip = has_clip;
        it.clip = clip;
        out.push_back(it);
      }
    }
  };
  if (t.shadow_color.a > 0) emit(t.shadow_offset * scale, t.shadow_color);
  emit(Vec2(0), t.color);
  // The caret stands one pixel after the end of the last line. The empty test also keeps the index
  // below from wrapping round when there are no lines.
  if (t.show_caret && !lay.line_widths.empty()) {
    const size_t last = lay.line_widths.size() - 1;
    const float x0 = rect.min.x + (rect.size.x - lay.line_widths[last]) * al.x;
    const float baseline = top - lay.ascent - static_cast<float>(last) * lay.line_height;
    DrawItem it;
    it.owner = &o;
    it.rect = Rect{Vec2(std::round(x0 + lay.line_widths[last] + 1), baseline - fonts_.descent(static_cast<float>(px))),
                   Vec2(std::max(1.0f, std::round(static_cast<float>(px) * 0.08f)), lay.ascent + fonts_.descent(static_cast<float>(px)))};
    it.color = t.color;
    it.has_clip = has_clip;
    it.clip = clip;
    out.push_back(it);
  }
}

void UiSystem::draw(int w, int h) {
  if (w <= 0 || h <= 0) return;
  set_screen_size(Vec2(static_cast<float>(w), static_cast<float>(h)));
  const DrawList& list = build_draw_list();
  // Made at the first draw, when a context is current, so a program that just builds draw lists
  // creates no OpenGL objects.
  if (!painter_) painter_ = std::make_unique<GlPainter>();
  painter_->draw(list, fonts_.atlas(), w, h);
}

std::function<void(int, int)> UiSystem::overlay() {
  // The function captures `this` and must not be called after this system is gone.
  return [this](int w, int h) { draw(w, h); };
}

void UiSystem::release_gl() {
  // A later draw() makes a new painter, so drawing can resume with a new context.
  if (painter_) painter_->release();
  painter_.reset();
}

}  // namespace gy::ui
