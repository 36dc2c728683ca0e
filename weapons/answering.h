#pragma once
// Where a weapon's message to something it touched goes: the touched collider's own object, or,
// when nothing there answers the message, the nearest ancestor that does (a wheel's tyre answers
// through its block, a goblin's arm through the goblin).
#include "platform/core/message.h"

namespace gy {

class SceneObject;

// Whether some component of `o` answers `name`.
bool answers(const SceneObject& o, MessageId name);
// The object that answers `name` for `touched`; `touched` itself when nothing above it does.
SceneObject* answering_object(SceneObject* touched, MessageId name);

}  // namespace gy
