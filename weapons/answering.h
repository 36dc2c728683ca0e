#pragma once
// Where a weapon's message to something it touched goes: the touched collider's own object, or,
// when nothing there answers the message, the nearest ancestor that does (a goblin's arm answers
// through the goblin), or the block a moving part belongs to (a wheel's tyre, which in play is a
// body of its own, answers through its wheel block).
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
