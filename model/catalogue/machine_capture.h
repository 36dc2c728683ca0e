#pragma once
// Turning the machine in the scene into a machine record and back (the pieces that do not wait;
// the editor's loading routine drives them with its pauses and windows).
#include <optional>
#include <string>
#include <vector>

#include "model/nrbf/machine.h"
#include "platform/core/scene.h"

namespace gy {

// How the machine's colours are read and written; the renderer provides it.
class PaintAccess {
 public:
  virtual ~PaintAccess() = default;
  // The colour the record keeps for `o`: the tint of an additive material, else the main colour;
  // nothing when `o` has no mesh renderer.
  virtual std::optional<Color> captured_colour(const SceneObject& o) const = 0;
  // Restores a colour: an additive material not named "parts" gets the tint (and a light on the
  // object the same colour); anything else the main colour.
  virtual void restore_colour(SceneObject& o, Color c) = 0;
  // Gives `o`'s renderer the named plain material (the root body after a reset).
  virtual void set_plain_material(SceneObject& o, const std::string& material) = 0;
  // Every lit material below `root` is swapped for the editor's shared one of the same colour.
  virtual void share_lit_materials(SceneObject& root) = 0;
};

// Captures the root and its active descendants. Blocks whose block_id is empty get "0000000000"
// on the live block too. Identical identifier texts share one string in the record.
nrbf::machine capture_machine(SceneObject& root, const std::vector<nrbf::CustomButton>& buttons,
                              const PaintAccess* paint);

// Restore rule 1 for one index: the catalogue entries (in order) whose name equals the record's
// name at `index`.
std::vector<SceneObject*> catalogue_matches(const std::vector<ObjRef>& catalogue, const nrbf::machine& m, int index);

// Restore rule 2 over the machine below `root` as it stands now.
void restore_colours(SceneObject& root, const nrbf::machine& m, PaintAccess& paint);

}  // namespace gy
