/*
 * Declares the weapons' registration call, with the registry only forward-declared.
 */
#pragma once

namespace gy {

class ComponentRegistry;
void register_weapons_components(ComponentRegistry& r);

}  // namespace gy
