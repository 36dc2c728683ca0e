#pragma once
// The tags and object names that the content, the interface and the code share, written once.
// The constant's name says what the object is; its value is the spelling the content uses, which
// stored content relies on and must not change. Readers use these constants, never spelled-out
// strings (the wiring test checks that the shipped content holds each of them).
#include <string_view>

namespace gy {

namespace tag {
inline constexpr std::string_view Machine = "Player";           // the machine's root body
inline constexpr std::string_view MainCamera = "MainCamera";    // the editor's camera, carries the editor
inline constexpr std::string_view Interface = "GUI";            // the interface tree's root
inline constexpr std::string_view CameraRig = "orbit_cam";      // the orbit camera around the machine
inline constexpr std::string_view Localisation = "localize";    // the string tables
inline constexpr std::string_view Ads = "ads";                  // the advertising controller
inline constexpr std::string_view Analytics = "analit";         // the analytics controller
inline constexpr std::string_view Purchases = "billing";        // purchases and rewarded offers
inline constexpr std::string_view AdPolicy = "ad_policy";       // the advertising policy
inline constexpr std::string_view SharedDatabase = "firebase";  // the shared machine list's controller
inline constexpr std::string_view FireWeapon = "fire_weapon";   // a weapon a custom button can fire
inline constexpr std::string_view EditorPanel = "constructor";   // the editor panel, when tagged so
inline constexpr std::string_view Water = "water";              // the water surface: its height is the water level
inline constexpr std::string_view Sun = "lit";                  // the sun's light, which day and night change
inline constexpr std::string_view FrameRate = "fps";            // the frame-rate display
inline constexpr std::string_view Details = "details";          // the reflection probes are below it
inline constexpr std::string_view MovingPart = "wheel";         // a moving part: its drive block answers for it
inline constexpr std::string_view Enemy = "enemy";              // what guns fire at and player shots hurt
inline constexpr std::string_view Weapons = "weapons";          // the weapons' tally and target placer

// Tags the shipped scene always holds.
inline constexpr std::string_view kInScene[] = {Machine, MainCamera, Interface, CameraRig, Localisation, Water, Sun, FrameRate, Weapons};
// Tags of service controllers the scene may lack: whoever looks them up works without them.
inline constexpr std::string_view kServices[] = {Ads, Analytics, Purchases, SharedDatabase, AdPolicy};
// Tags looked up first with a fallback (by path) when nothing holds them.
inline constexpr std::string_view kOptional[] = {FireWeapon, EditorPanel, Details, MovingPart, Enemy};
}  // namespace tag

// Names of objects the code finds by name: inside blocks and machines, and on the camera rig.
namespace part {
inline constexpr std::string_view Root = "root";          // the machine's root body
inline constexpr std::string_view Anchor = "joint";       // where a block can be placed
inline constexpr std::string_view MovingPart = "owheel";  // a drive block's moving part
inline constexpr std::string_view FirstAxis = "fx_body";   // a two-axis mount's first moving part
inline constexpr std::string_view SecondAxis = "fy_body";  // its second, riding on the first
inline constexpr std::string_view Cube = "Cube";          // a drive block's housing, which stays on the machine
inline constexpr std::string_view Spring = "spr";         // the coil of a sprung block (painted with it)
inline constexpr std::string_view Body = "body";          // a mechanism's body part
inline constexpr std::string_view SolidBox = "box";       // a collider a released block makes solid when it sticks
inline constexpr std::string_view Glass = "parts";        // an additive part that keeps its own tint
inline constexpr std::string_view SkidSmoke = "parts";    // a mechanism wheel's smoke emitter, below the block
inline constexpr std::string_view Nozzle = "turbina";     // a thruster's nozzle: it pushes along its back
inline constexpr std::string_view Smoke = "smoke";        // a nozzle's smoke, trailing the flame
inline constexpr std::string_view Flame = "part";         // the flame in a nozzle's mouth, the point of thrust
inline constexpr std::string_view Splash = "patrs";       // a hull's splash, thrown while it cuts the surface
inline constexpr std::string_view Flap = "zak";           // a wing's flap, turned by the steering for show
inline constexpr std::string_view TrackedPoint = "center";  // the point whose motion gives a wing its lift
inline constexpr std::string_view FanBlades = "blades";   // a hover fan's spinning blades, with their animator
// A saw's or drill's blade as drawn, below its cutting part: it turns in play while the part's
// collider stays still. Machine files skip it; the cutting part's colour is its colour.
inline constexpr std::string_view TurningBlade = "turning";
inline constexpr std::string_view RigCamera = "camera";   // the main camera, the camera rig's child
inline constexpr std::string_view EditorPanel = "constructor";  // the editor panel below the interface root
inline constexpr std::string_view Icon = "ico";           // a custom button's icon image
inline constexpr std::string_view Indicator = "ind";      // a direction arrow's faces, one shown at a time
inline constexpr std::string_view Muzzle = "gun";         // a gun's muzzle: shots leave it along its forward
inline constexpr std::string_view MuzzleFlash = "fire";   // a gun's flash emitter at the muzzle
inline constexpr std::string_view Rocket = "rocket";      // the rocket riding on a launcher
inline constexpr std::string_view Exhaust = "part";       // a rocket's exhaust and smoke trail

// Inside the world's buildings, cannons and counters.
inline constexpr std::string_view Pieces = "des";          // a building's broken pieces, inactive until it falls
inline constexpr std::string_view TurretHead = "head";     // a cannon's turning head
inline constexpr std::string_view Barrel = "gun";          // the barrel on the head
inline constexpr std::string_view CannonMuzzle = "point";  // where a cannon's ball leaves the barrel
inline constexpr std::string_view Barrels = "barrels";     // a big cannon's barrels, each a muzzle
inline constexpr std::string_view HouseFire = "fire";      // a house's fire effect
inline constexpr std::string_view HeadPieces = "head/des";        // the broken pieces of a tower's head
inline constexpr std::string_view BarrelPieces = "head/gun/des";  // and of its barrel
inline constexpr std::string_view CounterText = "Text";    // the money counter's number
}  // namespace part

// Animator triggers the code sets on block parts.
namespace anim {
inline constexpr std::string_view Spin = "go";  // a hover fan's blades start turning
inline constexpr std::string_view ShowCounter = "add";  // the money counter shows while it counts
}  // namespace anim

// The machine files the editor keeps by name.
namespace machine_name {
inline constexpr std::string_view WorkingCopy = "temp";                  // saved at every start of play
inline constexpr std::string_view FromSharedList = "tempory_user_mech";  // a downloaded machine, deleted once loaded
}  // namespace machine_name

}  // namespace gy
