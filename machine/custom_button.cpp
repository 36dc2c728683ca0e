#include "machine/custom_button.h"

#include <algorithm>
#include <cmath>

#include "machine/conf_joint_rull.h"
#include "machine/drive_block.h"
#include "machine/messages.h"
#include "machine/wheel.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/image.h"

namespace gy {

namespace {

constexpr Color kBoundGreen{0.2f, 0.95f, 0.3f, 1};

// The renderers that show a part: its own and those below it, but not its anchors nor the blocks
// that stand on it (an arm on a hinge is a block of its own).
void part_renderers(SceneObject& o, std::vector<MeshRenderer*>& out) {
  if (o.name == part::Anchor) return;
  if (auto* r = o.get<MeshRenderer>()) out.push_back(r);
  for (auto& c : o.children())
    if (!c->get<menu_image>()) part_renderers(*c, out);
}

int index_in(const std::vector<SceneObject*>& list, const SceneObject* o) {
  auto it = std::find(list.begin(), list.end(), o);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool going(const SceneObject* o) {
  // Removing an ancestor takes the object along, so the whole chain is tested.
  for (; o; o = o->parent())
    if (o->removal_pending()) return true;
  return false;
}

// The machine's scene indices as they are once the objects removed this frame are gone.
std::vector<SceneObject*> machine_list(Scene& scene) {
  SceneObject* root = scene.find_with_tag(tag::Machine);
  std::vector<SceneObject*> list = root ? record_index(*root) : std::vector<SceneObject*>{};
  std::erase_if(list, [](const SceneObject* o) { return going(o); });
  return list;
}

// How far from a part's centre its arrow stands along the world direction `axis`: just past the
// part's own extent there.
float extent_along(SceneObject& part, Vec3 axis) {
  std::vector<MeshRenderer*> rs;
  part_renderers(part, rs);
  // With this floor and the margin added at the end, a part with nothing to draw still gets its
  // arrow 0.5 off the centre.
  float best = 0.25f;
  for (MeshRenderer* r : rs) {
    const Bounds b = r->world_bounds();
    if (b.empty()) continue;
    const Vec3 h = (b.max - b.min) * 0.5f, c = (b.max + b.min) * 0.5f - part.position();
    // The box's half size projected on the axis, plus its centre's offset: half size (1, 0.5, 0.5)
    // centred on the part gives 1 along x, so the arrow stands at 1.25. The absolute values make
    // the result hold for either end of the axis.
    const float reach = std::fabs(glm::dot(c, axis)) + std::fabs(h.x * axis.x) + std::fabs(h.y * axis.y) + std::fabs(h.z * axis.z);
    best = std::max(best, reach);
  }
  return best + 0.25f;
}

}  // namespace

void custom_button_component::handlers(Handlers<custom_button_component>& h) {
  h.on(msg::BindPart, &custom_button_component::AddObj);
  h.on(msg::ShowDirections, &custom_button_component::RotIndicator);
  h.on(msg::FlipDirection, &custom_button_component::ChangeRot);
  h.on(msg::SetIcon, &custom_button_component::SetIco);
  h.on(msg::ButtonMade, &custom_button_component::CreateEnd);
  h.on(msg::CancelButton, &custom_button_component::CancelCreate);
  h.on(msg::DeleteMode, &custom_button_component::DeleteMode);
  h.on(msg::RestoreBindings, &custom_button_component::LoadObjects);
  h.on(msg::RecheckBindings, &custom_button_component::ReCheckIndexis);
  h.on(msg::ButtonPressed, &custom_button_component::Pressed);
  h.on(msg::ButtonReleased, &custom_button_component::Released);
}

void custom_button_component::fields(FieldVisitor& f) {
  f("icos", icos);
  f("rot_dir_ind", rot_dir_ind);
  f("force_indic", force_indic);
  f("forward_ind", forward_ind);
  f("back_ind", back_ind);
  f("force_ind_left", force_ind_left);
  f("force_ind_right", force_ind_right);
  // The bindings are listed as indices, not objects; `LoadObjects` turns them back into parts.
  f("objs_indexis", objs_indexis);
  f("directs", directs);
  f("ico_index", ico_index);
}

void custom_button_component::on_create() { cam = scene().find_with_tag(tag::MainCamera); }

bool custom_button_component::bindable(const SceneObject* p) {
  if (!p || !(p->name == part::MovingPart || p->name == part::Nozzle || p->tag == tag::FireWeapon)) return false;
  // Only a part whose block takes the button's commands: a lamp's housing or a saw's disc would
  // show an arrow and drive nothing.
  const SceneObject* receiver = receiver_of(const_cast<SceneObject*>(p));
  return receiver && std::ranges::any_of(receiver->components(),
                                         [](const auto& c) { return c->handles(msg::CustomControl); });
}

SceneObject* custom_button_component::receiver_of(SceneObject* p) {
  if (!p) return nullptr;
  // The parent is the mechanism only while the part is attached, since assembly takes it out of
  // the tree. The receiver is therefore found when the part is bound and kept in `root_objs`.
  if (p->tag == tag::MovingPart) return p->parent();
  if (p->tag == tag::FireWeapon) return p;
  // A nozzle's thruster answers for it (the nozzle itself has no tag).
  if (p->name == part::Nozzle) return p->parent();
  return nullptr;
}

void custom_button_component::hide_controls() {
  if (cam) cam->send(msg::ButtonStepDone);
}

// ---- highlight ----

void custom_button_component::highlight(size_t k) {
  SceneObject* p = objs[k].get();
  if (!p) return;
  std::vector<MeshRenderer*> rs;
  part_renderers(*p, rs);
  if (SceneObject* parent = p->parent())
    if (SceneObject* cube = parent->find(part::Cube)) part_renderers(*cube, rs);
  for (MeshRenderer* r : rs) {
    // Two bindings can share a renderer, such as a common `part::Cube`. Recording it twice would
    // save the green as its original material.
    const bool already = std::any_of(lit_.begin(), lit_.end(), [&](const Lit& l) { return l.renderer.get() == r->object(); });
    if (already) continue;
    lit_.push_back({r->object(), r->shared_material(), k});
    // The shared material may be in use elsewhere, so a copy is coloured instead.
    MaterialPtr green = r->shared_material()->clone();
    green->set_main_color(kBoundGreen);
    if (green->is_additive()) green->set_tint_color(kBoundGreen);
    r->set_shared_material(green);
  }
}

void custom_button_component::unhighlight(size_t k) {
  for (auto it = lit_.begin(); it != lit_.end();) {
    if (it->part != k) {
      ++it;
      continue;
    }
    if (SceneObject* o = it->renderer.get())
      if (auto* r = o->get<MeshRenderer>()) r->set_shared_material(it->material);
    it = lit_.erase(it);
  }
}

void custom_button_component::unhighlight_all() {
  for (const Lit& l : lit_)
    if (SceneObject* o = l.renderer.get())
      if (auto* r = o->get<MeshRenderer>()) r->set_shared_material(l.material);
  lit_.clear();
}

// ---- editing ----

void custom_button_component::AddObj(SceneObject* p) {
  if (!bindable(p)) return;
  const auto it = std::find_if(objs.begin(), objs.end(), [&](const ObjRef& o) { return o.get() == p; });
  if (it != objs.end()) {
    // A part already bound is unbound, so the same message works as a switch.
    drop_binding(static_cast<size_t>(it - objs.begin()));
  } else {
    // These two grow together; `directs` and `objs_indexis` are sized in `RotIndicator`, so they
    // can be shorter until then.
    objs.emplace_back(p);
    root_objs.emplace_back(receiver_of(p));
    ++objs_count;
    highlight(objs.size() - 1);
  }
  hide_controls();
}

// Removes binding k with everything index-aligned to it; what belongs to later parts moves down.
void custom_button_component::drop_binding(size_t k) {
  // Comes first, while the numbers are still the old ones. With 0, 1 and 2 bound, dropping 1
  // renumbers 2 to 1, and a later call would take away the wrong part's green.
  unhighlight(k);
  for (Lit& l : lit_)
    if (l.part > k) --l.part;
  for (size_t i = 0; i < indicators.size();) {
    if (indicator_part[i] == k) {
      if (SceneObject* o = indicators[i].get()) scene().remove(o);
      indicators.erase(indicators.begin() + static_cast<std::ptrdiff_t>(i));
      indicator_part.erase(indicator_part.begin() + static_cast<std::ptrdiff_t>(i));
      indicator_face.erase(indicator_face.begin() + static_cast<std::ptrdiff_t>(i));
      // `i` stays, as the next arrow has slid into its place.
      continue;
    }
    if (indicator_part[i] > k) --indicator_part[i];
    ++i;
  }
  const auto at = [k](auto& v) {
    if (k < v.size()) v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
  };
  at(objs);
  at(root_objs);
  at(directs);
  at(objs_indexis);
  objs_count = std::max(0, objs_count - 1);
}

void custom_button_component::RotIndicator() {
  // Old arrows go first, so calling this again does not stack them; the directions are worked out
  // anew too, which undoes earlier flips.
  remove_indicators();
  const std::vector<SceneObject*> list = machine_list(scene());
  objs_indexis.assign(objs.size(), -1);
  directs.assign(objs.size(), 1);
  for (size_t k = 0; k < objs.size(); ++k) {
    SceneObject* p = objs[k].get();
    if (!p) continue;
    objs_indexis[k] = index_in(list, p);
    // Takes the mechanism off the ordinary controls, so that it waits for the button.
    if (SceneObject* r = root_objs[k].get()) r->send(msg::CustomControl, true);
    make_indicator(k);
  }
  hide_controls();
}

void custom_button_component::make_indicator(size_t k) {
  SceneObject* p = objs[k].get();
  std::string face;
  SceneObject* templ = nullptr;
  bool turning = false;
  Vec3 axis = p->forward();  // the world direction the arrow's "ind" looks along
  wheel* hub = p->name == part::MovingPart && p->parent() ? p->parent()->get<wheel>() : nullptr;
  if (hub) {
    // A wheel's button drives it as "go" (a rotor's climbs); the arrow turns the way that spins
    // it, about its axle (a hinge's positive target turns the part positively about its axis).
    templ = rot_dir_ind.get();
    turning = true;
    axis = p->transform_direction(hub->axis);
    hub->detect_facing();
    const float target = hub->lifts() ? -hub->lift_sign * hub->speed : (hub->direct == "fwd" ? -hub->speed : hub->speed);
    face = target >= 0 ? forward_ind : back_ind;
    directs[k] = 1;
  } else if (p->name == part::MovingPart) {
    const conf_joint_rull* mech = p->parent() ? p->parent()->get<conf_joint_rull>() : nullptr;
    if (mech && mech->is_linear) {
      templ = force_indic.get();
      face = force_ind_right;
      axis = p->transform_direction(-mech->axies);  // a positive travel moves the part out
      directs[k] = 1;
    } else {
      templ = rot_dir_ind.get();
      turning = true;
      axis = p->transform_direction(mech ? mech->axies : Vec3(1, 0, 0));
      // By the way the mechanism faces: the arrow says whether pressing makes its target
      // grow (forward) or shrink (back).
      const std::string facing = mech ? mech->invert : "fwd";
      if (facing == "fwd" || facing == "left") face = back_ind, directs[k] = -1;
      else if (facing == "back" || facing == "right") face = forward_ind, directs[k] = -1;
      else if (facing == "up") face = forward_ind, directs[k] = 1;
      else face = back_ind, directs[k] = 1;
    }
  } else if (p->name == part::Nozzle) {
    templ = force_indic.get();
    face = force_ind_left;
    axis = p->forward();
    directs[k] = 1;
  } else {
    directs[k] = 1;  // a weapon fires; it has no arrow
  }
  if (!templ) return;
  axis = glm::length(axis) > 0 ? glm::normalize(axis) : Vec3(0, 0, 1);
  // The arrow stands out from the part along the axis, its "ind" looking along it.
  SceneObject* ind = scene().spawn(*templ, p->position(), p->rotation(), nullptr);
  if (SceneObject* face_root = ind->find(part::Indicator)) {
    const Vec3 up = std::fabs(glm::dot(axis, p->up())) < 0.9f ? p->up() : p->forward();
    face_root->set_rotation(look_rotation(axis, up));
    // A turning arrow shows the same sense from either end of the axis: it stands at the end the
    // camera sees.
    float side = 1;
    if (const Camera* cam_view = turning ? Camera::main_of(scene()) : nullptr)
      side = glm::dot(cam_view->object()->position() - p->position(), axis) < 0 ? -1.0f : 1.0f;
    face_root->set_position(p->position() + axis * (side * extent_along(*p, axis)));
  }
  indicators.emplace_back(ind);
  indicator_part.push_back(k);
  indicator_face.push_back({});
  set_face(indicators.size() - 1, face);
}

void custom_button_component::set_face(size_t i, const std::string& face) {
  indicator_face[i] = face;
  SceneObject* ind = indicators[i].get();
  SceneObject* faces = ind ? ind->find(part::Indicator) : nullptr;
  if (!faces) return;
  // The face with the given name shows and the others are hidden; an empty or unknown name hides
  // the lot.
  for (auto& c : faces->children()) c->set_active(c->name == face);
}

std::string custom_button_component::face_of(size_t k) const {
  for (size_t i = 0; i < indicators.size(); ++i)
    if (indicator_part[i] == k) return indicator_face[i];
  return {};
}

void custom_button_component::ChangeRot(SceneObject* p) {
  // The test of `o` keeps a null `p` from matching a binding whose object has gone.
  const auto it = std::find_if(objs.begin(), objs.end(), [&](const ObjRef& o) { return o && o.get() == p; });
  if (it == objs.end()) return;
  const size_t k = static_cast<size_t>(it - objs.begin());
  for (size_t i = 0; i < indicators.size(); ++i) {
    if (indicator_part[i] != k) continue;
    const std::string& f = indicator_face[i];
    // The flip stays within the arrow's own pair: left and right for a push, forward and back for
    // a turn.
    const bool push = f == force_ind_left || f == force_ind_right;
    if (push)
      set_face(i, f == force_ind_right ? force_ind_left : force_ind_right);
    else
      set_face(i, f == back_ind ? forward_ind : back_ind);
  }
  if (k < directs.size()) {
    directs[k] = directs[k] == 1 ? -1 : 1;
    log_line(*this, "Direct changet to " + std::to_string(directs[k]));
  }
  hide_controls();
}

void custom_button_component::show_icon() {
  SceneObject* ico = obj().find(part::Icon);
  if (!ico || icos.empty()) return;
  const size_t i = static_cast<size_t>(std::clamp(ico_index, 0, static_cast<int>(icos.size()) - 1));
  if (auto* img = ico->get<ui::Image>()) img->sprite = icos[i];
}

void custom_button_component::SetIco(int index) {
  ico_index = icos.empty() ? 0 : std::clamp(index, 0, static_cast<int>(icos.size()) - 1);
  show_icon();
}

void custom_button_component::remove_indicators() {
  for (auto& i : indicators)
    if (SceneObject* o = i.get()) scene().remove(o);
  indicators.clear();
  indicator_part.clear();
  indicator_face.clear();
}

void custom_button_component::CreateEnd() {
  // Clears the editing aids but keeps the bindings and the custom control, unlike `CancelCreate`.
  remove_indicators();
  unhighlight_all();
  hide_controls();
}

void custom_button_component::release_parts() {
  for (size_t k = 0; k < objs.size(); ++k)
    if (objs[k] && k < root_objs.size())
      if (SceneObject* r = root_objs[k].get()) r->send(msg::CustomControl, false);
}

void custom_button_component::CancelCreate() {
  remove_indicators();
  // Hands the mechanisms back before the button goes; otherwise they would stay deaf to the
  // ordinary controls.
  release_parts();
  unhighlight_all();
  log_line(*this, "disable gam egui");
  hide_controls();
  scene().remove(object());
}

void custom_button_component::DeleteMode(bool on) { delet_mode = on; }

void custom_button_component::LoadObjects() {
  const std::vector<SceneObject*> list = machine_list(scene());
  objs.assign(objs_indexis.size(), ObjRef());
  root_objs.assign(objs_indexis.size(), ObjRef());
  for (size_t k = 0; k < objs_indexis.size(); ++k) {
    const int i = objs_indexis[k];
    // A bad index leaves its slot empty instead of removing it, so the numbers still match
    // `directs`.
    if (i < 0 || static_cast<size_t>(i) >= list.size()) continue;
    SceneObject* p = list[static_cast<size_t>(i)];
    objs[k] = p;
    root_objs[k] = receiver_of(p);
    if (SceneObject* r = root_objs[k].get()) r->send(msg::CustomControl, true);
  }
  objs_count = static_cast<int>(objs.size());
  show_icon();
  hide_controls();
}

void custom_button_component::ReCheckIndexis() {
  const std::vector<SceneObject*> list = machine_list(scene());
  // A part that left the machine (its block was removed) is unbound: an index kept for it would
  // name whichever block takes its place once the machine is saved and loaded again.
  for (size_t k = objs.size(); k-- > 0;) {
    SceneObject* p = objs[k].get();
    const int now = p ? index_in(list, p) : -1;
    if (now < 0) {
      // As the loop runs from the end, a drop moves just the bindings already checked.
      drop_binding(k);
      continue;
    }
    if (k < objs_indexis.size()) objs_indexis[k] = now;
  }
  hide_controls();
}

// ---- pointer ----

void custom_button_component::Pressed() {
  log_line(*this, "press");
  if (!delet_mode) {
    // The stored 1 or -1 picks `going` or `going_back` in a six-axis mechanism; a missing entry
    // counts as 1.
    for (size_t k = 0; k < root_objs.size(); ++k)
      if (SceneObject* r = root_objs[k].get()) r->send(msg::CustomDrive, k < directs.size() ? directs[k] : 1);
    return;
  }
  // In delete mode a press removes the button, so its mechanisms get their ordinary controls back
  // first.
  release_parts();
  remove_indicators();
  unhighlight_all();
  scene().remove(object());
}

void custom_button_component::Released() {
  log_line(*this, "upped");
  // 0 clears both directions in `custom_go`, so the stored one is not needed here.
  for (auto& r : root_objs)
    if (SceneObject* o = r.get()) o->send(msg::CustomDrive, 0);
}

}  // namespace gy
