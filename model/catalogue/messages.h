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

// The switch into play: the play button asks the editor for it, the assembly tells the camera rig,
// and the game's starter tells the goblin spawners to begin.
inline constexpr std::string_view StartPlay = "StartGame";

// What the player's weapons tell the world's enemies, buildings and targets; the weapons send
// them and the world answers, so both layers read them here.
inline constexpr std::string_view HitByShot = "AddDamage";     // int: the damage of a shot
// The death a shot or a flame deals; each projectile names one of these in its template.
inline constexpr std::string_view DeathFrozen = "ClodDead";    // the default: the enemy freezes and shatters
inline constexpr std::string_view DeathLight = "DeadLite";
inline constexpr std::string_view DeathInParts = "DeadOnParts";
inline constexpr std::string_view DeathInHalves = "DeadOnHalfs";
inline constexpr std::string_view DeathSmall = "DeadSmall";
inline constexpr std::string_view SetOnFire = "Flame";         // a flamethrower's heat (its usual `mess`)
inline constexpr std::string_view LightningDeath = "ElectroDead";  // a lightning gun's arc
inline constexpr std::string_view BladeDeath = "Dead";         // a blade's cut (chickens)
// Two different receivers answer this spelling: the editor toggles its removal mode, and a goblin
// is taken away without a reward. Each layer names it after its own meaning.
inline constexpr std::string_view Destroy = "destr";

}  // namespace gy::msg
