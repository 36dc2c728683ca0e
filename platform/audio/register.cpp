/*
 * Registers AudioSource with the given registry, so it can be built from there.
 */
#include "platform/audio/register.h"

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace gy {

void register_audio_components(ComponentRegistry& r) { register_component<AudioSource>(r); }

}  // namespace gy
