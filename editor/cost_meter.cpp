#include "editor/cost_meter.h"

#include <cstdio>

#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/scene_names.h"
#include "model/lang/localise.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"

namespace gy {

namespace es = editor_state;

void cost_meter::fields(FieldVisitor& f) {
  f("base_ms", base_ms);
  f("per_collider_ms", per_collider_ms);
  f("per_body_ms", per_body_ms);
  f("per_joint_ms", per_joint_ms);
  f("amber_ms", amber_ms);
  f("red_ms", red_ms);
  f("refresh_frames", refresh_frames);
}

// If the controller on this object already exists, this binds the meter at once; otherwise editor_
// stays null until bind is called.
void cost_meter::on_create() { join_editor(*this); }

void cost_meter::bind(constructor& editor) {
  editor_ = &editor;
  SceneObject* gui = editor.root_gui.get();
  meter = find_below(gui, ui_path::CostMeter);
  light = find_below(gui, ui_path::CostMeterLight);
  label = find_below(gui, ui_path::CostMeterText);
}

cost_meter::Cost cost_meter::measure(SceneObject& root) const {
  Cost c;
  // Play makes the root one body and every moving part a body of its own, hinged to its block.
  c.bodies = 1;
  for (SceneObject* o : scene_index(root)) {
    if (o->name == part::MovingPart) {
      ++c.bodies;
      ++c.joints;
    }
    // The anchors are gone in play; every other solid collider stays. Anchors are most of a
    // machine's objects, so they are told by name before any component is looked at.
    if (o->name == part::Anchor) continue;
    for (auto& comp : o->components())
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && !col->is_trigger) ++c.colliders;
  }
  c.tick_ms = base_ms + per_collider_ms * static_cast<float>(c.colliders) + per_body_ms * static_cast<float>(c.bodies) +
              per_joint_ms * static_cast<float>(c.joints);
  c.level = c.tick_ms >= red_ms ? Cost::Level::Red : c.tick_ms >= amber_ms ? Cost::Level::Amber : Cost::Level::Green;
  return c;
}

std::string cost_meter::describe(const Cost& c) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "Physics: bodies %d, joints %d, colliders %d, ~%.1f ms a tick", c.bodies, c.joints,
                c.colliders, static_cast<double>(c.tick_ms));
  return buf;
}

void cost_meter::refresh() {
  if (!editor_ || !ed().root_obj) return;
  cost = measure(*ed().root_obj);
  std::string text = describe(cost);
  // In the player's language: the interface table holds the sentence with its four numbers.
  if (const localise* l = ed().local ? ed().local->get<localise>() : nullptr; l && l->selected != "English") {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", static_cast<double>(cost.tick_ms));
    text = l->tr("Physics: bodies {0}, joints {1}, colliders {2}, ~{3} ms a tick",
                 {std::to_string(cost.bodies), std::to_string(cost.joints), std::to_string(cost.colliders), ms});
  }
  set_text(label.get(), text);
  static const Color kColours[] = {{0.24f, 0.7f, 0.44f, 1}, {0.96f, 0.68f, 0.2f, 1}, {0.88f, 0.33f, 0.27f, 1}};
  set_image_color(light.get(), kColours[static_cast<int>(cost.level)]);
}

void cost_meter::update(float) {
  if (!editor_) return;
  const std::string& s = ed().state;
  // The meter belongs to building: it shows where the money shows.
  const bool building = s == es::Building || s == es::Painting;
  if (meter && meter->active_self() != building) meter->set_active(building);
  // Outside building the counter stands still, because the test stops before the increment. With
  // refresh_frames at 10, every tenth building update measures; 1 or less measures on each.
  if (!building || ++frames_ < refresh_frames) return;
  frames_ = 0;
  refresh();
}

}  // namespace gy
