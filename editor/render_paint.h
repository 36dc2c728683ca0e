#pragma once
// The machine's colours on the renderer: what the machine file keeps of a block's material, how a
// colour is put back, and the plain materials the editor resets objects to. Shared materials are
// never changed in place (many blocks may draw with one): every new colour is a new material.
#include <map>
#include <string>
#include <vector>

#include "model/catalogue/machine_capture.h"
#include "platform/render/material.h"

namespace gy {

struct MeshRenderer;

// The pool's rule: equal when the main colours differ by less than 0.01 in each of red, green and
// blue (alpha is not compared) and both use the very same main texture and normal map.
bool same_paint(const Material& a, const Material& b);

// A copy of `m` with its visible colour set: the tint of an additive material, else the main
// colour.
MaterialPtr recoloured(const Material& m, Color c, bool tint);

class RenderPaint : public PaintAccess {
 public:

  std::optional<Color> captured_colour(const SceneObject& o) const override;
  void restore_colour(SceneObject& o, Color c) override;
  void set_plain_material(SceneObject& o, const std::string& material) override;
  void share_lit_materials(SceneObject& root) override;

  // Names a plain material (the root body's material at start is "root").
  void remember_plain(const std::string& name, MaterialPtr m) { plain_[name] = std::move(m); }
  MaterialPtr plain(const std::string& name) const;

  // The shared plain materials of painted and loaded blocks: an equal material already in the
  // pool is given back in place of `m`, else `m` joins the pool.
  MaterialPtr pooled(MaterialPtr m);
  const std::vector<MaterialPtr>& pool() const { return pool_; }

 private:
  std::vector<MaterialPtr> pool_;
  std::map<std::string, MaterialPtr> plain_;
};

}  // namespace gy
