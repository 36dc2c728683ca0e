/*
 * Turns shader names into kinds and back, builds materials for the common kinds, and gives each
 * Material object an id of its own. Construction and copying draw ids from one atomic counter,
 * while assignment changes the properties and leaves the id alone, so an id stays with its object
 * for life.
 */
#include "platform/render/material.h"

#include <atomic>

namespace gy {

// Several names lead to one kind, so a name may not survive a round trip: "particle" parses to
// AdditiveParticle, which shader_name() writes as "additive".
std::optional<ShaderKind> parse_shader(std::string_view n) {
  if (n == "lit" || n == "standard") return ShaderKind::Lit;
  if (n == "additive" || n == "additive_particle" || n == "particle") return ShaderKind::AdditiveParticle;
  if (n == "unlit") return ShaderKind::Unlit;
  if (n == "sky") return ShaderKind::Sky;
  if (n == "ghost") return ShaderKind::Ghost;
  return std::nullopt;
}

const char* shader_name(ShaderKind k) {
  switch (k) {
    case ShaderKind::Lit: return "lit";
    case ShaderKind::AdditiveParticle: return "additive";
    case ShaderKind::Unlit: return "unlit";
    case ShaderKind::Sky: return "sky";
    case ShaderKind::Ghost: return "ghost";
  }
  return "lit";
}

uint64_t Material::next_id() {
  static std::atomic<uint64_t> counter{1};
  return counter++;
}

// The properties are listed by hand here and in operator=; one added to the class but not to both
// lists would be lost in copies and clones.
Material::Material(const Material& o)
    : name(o.name), shader(o.shader), color(o.color), tint_color(o.tint_color), horizon_color(o.horizon_color),
      emission(o.emission), main_texture(o.main_texture), normal_map(o.normal_map), texture_scale(o.texture_scale),
      texture_offset(o.texture_offset), smoothness(o.smoothness), id_(next_id()) {}

Material& Material::operator=(const Material& o) {
  const uint64_t keep = id_;
  if (this != &o) {
    name = o.name;
    shader = o.shader;
    color = o.color;
    tint_color = o.tint_color;
    horizon_color = o.horizon_color;
    emission = o.emission;
    main_texture = o.main_texture;
    normal_map = o.normal_map;
    texture_scale = o.texture_scale;
    texture_offset = o.texture_offset;
    smoothness = o.smoothness;
  }
  id_ = keep;
  return *this;
}

MaterialPtr make_lit(Color main) { return std::make_shared<Material>(ShaderKind::Lit, main); }

MaterialPtr make_additive(Color tint) {
  auto m = std::make_shared<Material>(ShaderKind::AdditiveParticle, Color{1, 1, 1, 1});
  m->tint_color = tint;
  return m;
}

MaterialPtr make_unlit(Color main) { return std::make_shared<Material>(ShaderKind::Unlit, main); }

MaterialPtr make_sky(Color zenith, Color horizon) {
  auto m = std::make_shared<Material>(ShaderKind::Sky, zenith);
  m->horizon_color = horizon;
  return m;
}

}  // namespace gy
