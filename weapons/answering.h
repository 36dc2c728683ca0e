#pragma once
// Where a weapon's message to something it touched goes: the touched collider's own object, or,
// when nothing there answers the message, the nearest ancestor that does (a wheel's tyre answers
// through its block, a goblin's arm through the goblin).
#include "platform/core/message.h"

namespace gy {

class SceneObject;

// Whether `o` is part of the machine whose top-most object is `machine`: below it, or a moving
// part (a wheel, a mechanism's arm) jointed to it, directly or through other moving parts.
bool on_machine(const SceneObject& o, const SceneObject& machine);
// Whether some component of `o` answers `name`.
bool answers(const SceneObject& o, MessageId name);
// The object that answers `name` for `touched`; `touched` itself when nothing above it does.
SceneObject* answering_object(SceneObject* touched, MessageId name);

}  // namespace gy
