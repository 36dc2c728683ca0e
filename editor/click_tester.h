#pragma once
// The editor panel's press guard: while a press that began on the panel is held, the editor's
// picking and the orbit camera ignore the pointer, so a tap on a panel button is not also a tap
// on the scene behind it.
//
// The panel carries it with a PointerEvents whose press calls ".>Down" and whose release calls
// ".>Up"; palette buttons send "Up" to their parent when clicked, and it is relayed up to here.
// Readers find the flag with ui::press_guard_down(panel) or read `down` directly.
//
// Which device is a touch device: the one whose Input has seen a touch (Input::is_touch_device).
// There, a frame with no finger on the screen clears the flag, so a release that never arrived
// cannot leave it stuck; with a mouse only "Up" clears it.
#include "editor/messages.h"
#include "platform/core/component.h"
#include "platform/ui/pointer.h"

namespace gy {

struct click_tester : ComponentOf<click_tester>, ui::PressGuard {
  GY_COMPONENT_NAME("click_tester")
  bool down = false;  // a press that began on the editor panel is still held

  static void handlers(Handlers<click_tester>& h) {
    h.on(msg::GuardDown, &click_tester::Down);
    h.on(msg::GuardUp, &click_tester::Up);
  }
  void fields(FieldVisitor& f) override { f("down", down); }

  void Down() { down = true; }
  void Up() { down = false; }

  void update(float dt) override;
  // A hidden panel holds no press (its release cannot reach it while it is hidden).
  void on_disable() override { down = false; }

  bool guard_down() const override { return down; }
};


}  // namespace gy
