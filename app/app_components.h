/*
 * Declares the one function that registers the app layer's components.
 */
#pragma once
#include "platform/core/component.h"

namespace gy {
void register_app_components(ComponentRegistry& r);
}
