#pragma once
// The names of the messages of the block contract, which every block and mechanism of the
// catalogue may answer, written once (the assembly sends them at the switch into play). The
// constant's name says what the message does; its value is the spelling stored content uses.
#include <string_view>

namespace gy::msg {

inline constexpr std::string_view Assemble = "NewParent";               // become bodies and joints
inline constexpr std::string_view HasMechanism = "HaveWheel";           // object: a mechanism on this block
inline constexpr std::string_view NewConnectedBody = "NewConnectedBody";  // object: the body to hinge to
inline constexpr std::string_view BodyReady = "GetBody";                // the moving part has its body
inline constexpr std::string_view WakeBodies = "AwakeBody";             // the assembly is done
// Interface texts answer it too: the editor asks a menu's text to flash red when a step lacks its choice.
inline constexpr std::string_view FlashText = "Effect";

// Damage and break-up in play.
inline constexpr std::string_view Damage = "Damage";              // int: energy lost by a hit
inline constexpr std::string_view Released = "YouOldParent";      // object: the destroyed block it stood on
inline constexpr std::string_view KnockedOff = "UnParent";        // 3-vector: impulse of an impact

}  // namespace gy::msg
