#pragma once
// Adds the rendering components to the registry the content loader builds from.
namespace gy {
class ComponentRegistry;
void register_render_components(ComponentRegistry& r);
}  // namespace gy
