/*
 * Lets a part that arrives after its controller be bound; parts already bound are left alone.
 */
#include "editor/editor_part.h"

#include "editor/constructor.h"
#include "platform/core/scene_object.h"

namespace gy {

void EditorPart::join_editor(Component& self) {
  if (editor_) return;
  if (auto* e = self.object()->get<constructor>(); e && e->created_) e->bind_siblings();
}

}  // namespace gy
