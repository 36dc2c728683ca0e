#pragma once
// A block's kind component; the editor does not depend on it, later behaviour does.
#include <vector>

#include "model/catalogue/menu_image.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

class RigidBody;

// At the start of play a block adds `newMass` to the rigid body it stands on (that of its
// top-most ancestor) and remembers the mechanisms placed on it. In play it takes damage: each hit
// puffs `dust`, and when its energy is used up the block goes and the blocks that stood on it
// break loose, sticking to whatever part of the machine they touch in their first moments.
struct obj_tupe : ComponentOf<obj_tupe> {
  GY_COMPONENT_NAME("obj_tupe")
  // How long a released block's colliders stay triggers, to find a part of the machine to stick
  // to before it falls [s].
  static constexpr double kStickWindow = 0.05;
  // How long a puff of dust stays in the scene [s].
  static constexpr double kDustLife = 3;
  // How far above its centre a knocked-off block takes its push, so it tumbles over [units].
  static constexpr float kTumbleLever = 0.3f;

  el_tupe tupe = el_tupe::body;
  int energy = 1;       // hit points
  ObjRef dust;          // template of the effect spawned at every hit
  ObjRef debris;        // template of the pieces it breaks into when its energy is used up
  float newMass = 0.01f;
  std::vector<ObjRef> objects_wheels;  // mechanism blocks placed on this block ("HaveWheel")
  ObjRef par;                          // the former parent of a block that broke loose
  std::vector<ObjRef> colliders;       // objects of the block's colliders, taken when it broke loose
  bool allready_dam = false;           // knocked off by an impact already: never twice

  static void handlers(Handlers<obj_tupe>& h);
  void fields(FieldVisitor& f) override {
    f("tupe", tupe);
    f("energy", energy);
    f("dust", dust);
    f("debris", debris);
    f("newMass", newMass);
  }
  void NewParent();
  void HaveWheel(SceneObject* mechanism);
  void Damage(int d);
  void YouOldParent(SceneObject* former_parent);
  void UnParent(Vec3 impulse);
  void on_trigger_enter(SceneObject* other) override;

  // The block's own rigid body once it has broken loose (null before, and after it stuck).
  RigidBody* rb() const;
  // Released and still looking for a part of the machine to stick to.
  bool sticking() const { return sticking_; }

 private:
  Routine break_loose(ObjRef former_parent);
  void set_triggers(bool on);
  bool sticking_ = false;
  bool stuck_ = false;
  bool destroyed_ = false;
};

}  // namespace gy
