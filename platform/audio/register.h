#pragma once
// Adds the sound components to the registry the content loader builds from.
namespace gy {
class ComponentRegistry;
void register_audio_components(ComponentRegistry& r);
}  // namespace gy
