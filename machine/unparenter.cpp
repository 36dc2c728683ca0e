#include "machine/unparenter.h"

#include <memory>
#include <vector>

#include "platform/core/scene.h"

namespace gy {

void unparenter::on_create() {
  SceneObject& self = obj();
  std::vector<std::shared_ptr<SceneObject>> pieces(self.children().begin(), self.children().end());
  for (auto& p : pieces) p->set_parent(nullptr, true);
  // The pieces left before the scene reached them: they are made here, as they would have been.
  for (auto& p : pieces) scene().create_components(p.get());
  scene().remove(&self);
}

}  // namespace gy
