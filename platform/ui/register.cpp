/*
 * Enters the interface's component types in the registry it is given, one call per type. A new
 * widget needs its header included above and its own line in register_ui_components. PointerEvents
 * and RectMask share one header, so there is one include fewer than there are calls.
 */
#include "platform/ui/register.h"

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_rect.h"

namespace gy::ui {

void register_ui_components(ComponentRegistry& r) {
  register_component<UiRect>(r);
  register_component<Canvas>(r);
  register_component<Image>(r);
  register_component<Text>(r);
  register_component<Button>(r);
  register_component<Toggle>(r);
  register_component<Slider>(r);
  register_component<Scrollbar>(r);
  register_component<InputField>(r);
  register_component<ScrollRect>(r);
  register_component<PointerEvents>(r);
  register_component<RectMask>(r);
  register_component<LayoutGroup>(r);
}

}  // namespace gy::ui
