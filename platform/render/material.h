#pragma once
// Materials are shared objects: many renderers may draw with one material, and changing its
// colour changes all of them. A renderer that needs its own copy asks for instance_material().
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace gy {

// Lit: the standard lit surface (main colour x main texture, normal map, sun, point lights,
//   shadows, fog).
// AdditiveParticle: glowing effects added onto the picture; its colour is 2 x tint colour x the
//   particle's or vertex colour (so the neutral tint is grey 0.5).
// Unlit: main colour x texture, no lighting (line strips, markers).
// Ghost: a see-through flat colour (the editor's preview of a block): main colour, blended over
//   the picture by its alpha after the opaque scene, shaded a little by the face's slope so its
//   form shows; it writes no depth.
// Sky: the background; main colour is the zenith, horizon_color the horizon, tint colour tints
//   both (grey 0.5 is neutral).
enum class ShaderKind { Lit, AdditiveParticle, Unlit, Sky, Ghost };

std::optional<ShaderKind> parse_shader(std::string_view name);  // "lit", "additive", "unlit", "sky", "ghost"
const char* shader_name(ShaderKind k);

class Material {
 public:
  Material() : id_(next_id()) {}
  explicit Material(ShaderKind kind, Color main = {}) : shader(kind), color(main), id_(next_id()) {}
  // A copy is a new material with all properties of the original (its own id).
  Material(const Material& o);
  Material& operator=(const Material& o);

  std::string name;
  ShaderKind shader = ShaderKind::Lit;
  Color color{1, 1, 1, 1};                  // main colour
  Color tint_color{0.5f, 0.5f, 0.5f, 0.5f};  // additive and sky tint
  Color horizon_color{0.85f, 0.93f, 1.0f, 1};  // sky only
  Color emission{0, 0, 0, 1};               // added light, lit only (glowing lamp glass)
  TexturePtr main_texture;
  TexturePtr normal_map;
  Vec2 texture_scale{1, 1};
  Vec2 texture_offset{0, 0};
  float smoothness = 0.2f;  // 0..1: tightness and strength of the sun's highlight

  // What the editor's colour capture and painting read and write.
  bool is_additive() const { return shader == ShaderKind::AdditiveParticle; }
  // Drawn after the opaque scene without writing depth (glow and see-through materials).
  bool is_overlay() const { return shader == ShaderKind::AdditiveParticle || shader == ShaderKind::Ghost; }
  Color main_color() const { return color; }
  void set_main_color(Color c) { color = c; }
  Color get_tint_color() const { return tint_color; }
  void set_tint_color(Color c) { tint_color = c; }
  // The colour that shows: the tint for additive materials, the main colour otherwise.
  Color visible_color() const { return is_additive() ? tint_color : color; }

  std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }
  uint64_t id() const { return id_; }  // unique per material object, for sorting draws

 private:
  static uint64_t next_id();
  uint64_t id_;
};

using MaterialPtr = std::shared_ptr<Material>;

MaterialPtr make_lit(Color main);
MaterialPtr make_additive(Color tint);
MaterialPtr make_unlit(Color main);
MaterialPtr make_sky(Color zenith, Color horizon);

}  // namespace gy
