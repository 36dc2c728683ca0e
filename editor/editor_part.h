#pragma once
// What the editor's siblings of `constructor` (the shop, the painter, the library and the menus)
// share: the controller they work for, bound when the controller is created.
#include "platform/core/component.h"

namespace gy {

struct constructor;

class EditorPart {
 public:
  constructor& ed() const { return *editor_; }
  bool bound() const { return editor_ != nullptr; }

 protected:
  // A part added after the controller was created is taken in by it now.
  void join_editor(Component& self);
  constructor* editor_ = nullptr;
};

}  // namespace gy
