#pragma once
// The editor layer's manifest: every component type of editor/, registered once.
#include "platform/core/component.h"

namespace gy {

class SceneObject;
struct constructor;

void register_editor_components(ComponentRegistry& r);

// Puts the editor on an object (the main camera): `constructor` and its siblings. Returns the
// controller.
constructor* add_editor(SceneObject& camera);

}  // namespace gy
