#pragma once
// On a block's preview: tells the editor whether the block may be placed where the preview
// stands. 0.1 s after the preview is made or moved it gives its verdict ("CanCreate"): red and
// false when, in the meantime, its trigger volume held any collider that is not an anchor
// ("joint"), else its own colour and true.
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct MeshRenderer;

struct creator_tester : ComponentOf<creator_tester> {
  GY_COMPONENT_NAME("creator_tester")

  ObjRef main_constructor;        // the main camera object
  MeshRenderer* rend = nullptr;   // the first renderer of the preview
  float col_r = 1, col_g = 1, col_b = 1, col_a = 1;  // its colour at creation
  Vec3 old_pos{0};                // the pose at the last check
  Quat old_rot = identity_quat();
  bool collided = true;
  bool waiting = false;


  void on_create() override;
  void update(float dt) override;
  void on_trigger_enter(SceneObject* other) override { touched(other); }
  void on_trigger_stay(SceneObject* other) override { touched(other); }

  Routine Wait();

 private:
  void touched(SceneObject* other);
  void colour_all(bool red);
  // Every renderer of the preview with its own material, and their colours at creation: the
  // whole silhouette turns red, not only its first part.
  std::vector<MeshRenderer*> rends_;
  std::vector<Color> colours_;
  bool checked_once_ = false;
};

}  // namespace gy
