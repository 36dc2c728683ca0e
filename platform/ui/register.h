#pragma once
// Registers every interface component type with the content loader's registry.
//
// JSON type names: "UiRect", "Canvas", "Image", "Text", "Button", "Toggle", "Slider", "Scrollbar",
// "InputField", "ScrollRect", "PointerEvents", "RectMask", "LayoutGroup".
#include "platform/core/component.h"

namespace gy::ui {
void register_ui_components(ComponentRegistry& r);
}
