#pragma once
// The names of the messages the machine's components answer, written once. The constant's name
// says what the message does; its value is the spelling the content and the other components
// use, which stored content relies on and must not change.
#include <string_view>

// The switch into play is shared with the editor and the world.
#include "model/catalogue/messages.h"

namespace gy::msg {

// ---- drive controls, broadcast through the machine while play runs (bool: held) ----
inline constexpr std::string_view Forward = "go";
inline constexpr std::string_view Backward = "go_back";
inline constexpr std::string_view Left = "turnleft";
inline constexpr std::string_view Right = "turnright";
inline constexpr std::string_view Raise = "fun_up";
inline constexpr std::string_view Lower = "fun_down";
inline constexpr std::string_view FireHeld = "fire";
inline constexpr std::string_view FireAltHeld = "fireEnd";
inline constexpr std::string_view Lamps = "LightEnable";            // bool: on
// A custom button takes over a hinge (bool) and drives it (int: -1, 0, 1).
inline constexpr std::string_view CustomControl = "custom";
inline constexpr std::string_view CustomDrive = "custom_go";
// What a hinge passes on to its moving part (bool: held).
inline constexpr std::string_view MovingForward = "go_fwd";
inline constexpr std::string_view MovingBack = "going_back";
inline constexpr std::string_view MovingLeft = "go_left";
inline constexpr std::string_view MovingRight = "go_right";
// A six-axis mechanism's work/pause cycle (2-vector: pause seconds, work seconds), from the editor.
inline constexpr std::string_view WorkCycle = "SendDelay";
// A mechanism tells its moving part how fast it may turn (float: rad/s), for its engine sound.
inline constexpr std::string_view EngineSound = "GetSound";

// ---- damage and break-up ----
inline constexpr std::string_view Immortality = "ImmoMess";        // bool: hard impacts break blocks off
inline constexpr std::string_view LightJointBreak = "LiteBreack";  // a joint gave way under a moderate load
inline constexpr std::string_view HeavyJointBreak = "BigBreack";   // a joint gave way under a heavy load
// The settings panel's automatic steering (bool); mechanisms read the panel when they are made,
// so nothing answers it.
inline constexpr std::string_view AutoSteer = "AutoRul";

// ---- the orbit camera ----
inline constexpr std::string_view CameraTarget = "NewTarget";        // object: the new target
inline constexpr std::string_view CameraOnMachine = "GetTarget";     // back to the machine
inline constexpr std::string_view FollowMachine = "AutoCame";        // bool: the camera follows in play
inline constexpr std::string_view AllowOrbit = "can_orbit";          // bool: drags may turn the camera

// ---- custom control buttons: the editor's steps of making one, and its pointer ----
inline constexpr std::string_view BindPart = "AddObj";               // object: bind, or unbind when bound
inline constexpr std::string_view ShowDirections = "RotIndicator";   // binding done: indices, arrows
inline constexpr std::string_view FlipDirection = "ChangeRot";       // object: a bound part's direction flips
inline constexpr std::string_view SetIcon = "SetIco";                // int: icon index
inline constexpr std::string_view ButtonMade = "CreateEnd";          // arrows and highlight removed
inline constexpr std::string_view CancelButton = "CancelCreate";     // parts released, button destroyed
inline constexpr std::string_view DeleteMode = "DeleteMode";         // bool: a press deletes the button
inline constexpr std::string_view RestoreBindings = "LoadObjects";   // after loading a machine
inline constexpr std::string_view RecheckBindings = "ReCheckIndexis";  // after the machine changed
inline constexpr std::string_view ButtonPressed = "Pressed";         // the pointer went down on the button
inline constexpr std::string_view ButtonReleased = "Released";       // and up again
// What a custom button tells the editor after each step: the controls panel may hide again.
inline constexpr std::string_view ButtonStepDone = "DisableGameGui";

}  // namespace gy::msg
