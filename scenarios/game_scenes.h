#pragma once
// Scenes of the real game on the shipped content (headless unless a window is asked for): the
// default car on the hills, a machine of any number of blocks built and saved by the editor
// itself, a raft on the lake and a boat at its shore.
// Tests, benchmarks and the demos build from here, so they all talk about the same machines.
//
//   scenarios::HeadlessGame g("bench");  g.start_editor();
//   scenarios::build_boxes(g, 500);  g.save("big");  g.load("big");  g.press_play();
#include <filesystem>
#include <memory>
#include <string>

#include "app/game.h"

namespace gy {

struct constructor;
class SceneObject;

namespace scenarios {

// The game on the shipped content in a data folder of its own (removed again at the end).
class HeadlessGame {
 public:
  // `name` keeps the data folders of games running at once apart. Headless unless `window`.
  explicit HeadlessGame(const std::string& name, GameOptions options = {}, bool window = false);
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  Game& game() { return *game_; }
  Scene& scene();
  constructor& editor() { return *editor_; }
  SceneObject& root() { return *root_; }
  const std::filesystem::path& data() const { return data_; }
  // Empty when the scene loaded; else why not.
  const std::string& error() const { return error_; }

  // The first start: help declined, what is new closed, the default machine built. False (with
  // error() set) when the editor does not reach "constructor".
  bool start_editor();
  // Removes every block from the stage (gone at the end of the next frame), as removing
  // everything in the editor does.
  void clear_stage();
  // Saves the machine on the stage through the editor's own writer as saves1/NAME.rgm.
  bool save(const std::string& name);
  // Loads saves1/NAME.rgm the way the load list does and waits until every block is placed;
  // false after `max_frames` frames.
  bool load(const std::string& name, int blocks, int max_frames = 100000);
  // Presses the play button of the editor panel (the switch into play happens inside the press).
  bool press_play();
  int block_count() const;
  // Records why a scene could not be built; returns false.
  bool fail(const std::string& why);

 private:

  std::filesystem::path data_;
  std::unique_ptr<Game> game_;
  constructor* editor_ = nullptr;
  SceneObject* root_ = nullptr;
  std::string error_;
};

// Grows the machine on the stage by `blocks` boxes, placed by the editor's own placing rule on
// the anchors of the blocks already there: a slab `width` blocks across and `depth` deep around
// the root, layer on layer. Returns the number placed.
int build_boxes(HeadlessGame& g, int blocks, int width = 20, int depth = 25);

// Builds a machine of `blocks` blocks on the cleared stage: a slab of boxes a few layers deep,
// `wheels` wheels down its two sides and `mechanisms` hinges standing on top of it. Returns the
// number of blocks placed (the root not counted).
int build_driving_machine(HeadlessGame& g, int blocks, int mechanisms, int wheels);

// The default car (the built-in machine) in the editor on the meadow among the hills.
bool car_on_hills(HeadlessGame& g);

// The default car armed with a gun on its front box, a cannon on its root and a rocket launcher on
// its back box, standing on the firing line of the shooting range, a target dummy straight ahead
// within its guns' reach, ready for Play. `lane` (0 to 3) is which of the range's lanes.
bool armed_car_at_range(HeadlessGame& g, int lane = 1);

// A raft of hulls and floats with a box deck, built in the editor and moved out over the lake,
// ready for Play.
bool boat_on_lake(HeadlessGame& g);

// Moves the machine on the stage to the lake's shore on the meadow's side, where the water is a
// unit deep, its root a little over the surface and its bow towards the far shore across the
// lake's middle. `distance` gets how far that far shore is along the bow (where the ground rises
// out of the water again).
bool afloat_at_shore(HeadlessGame& g, float* distance = nullptr);

// The default car with a gun on its roof, `distance` units out from the left gun bastion before
// the eastern castle's gate and facing it (in the editor: Play starts the battle).
bool car_at_castle(HeadlessGame& g, float distance = 9);

// The default car with a weapon (a block of the catalogue) on its roof, `distance` units in front
// of the world object at `path` (on its forward side) and facing it: the weapon fires at it by
// itself once play starts.
bool car_facing(HeadlessGame& g, const std::string& path, float distance, const std::string& weapon = "gun");

// The default car on the lake's bed, a few units under water (the camera follows it down).
bool car_on_lake_bed(HeadlessGame& g);

// A boat of four hulls around the root (left, right, bow and stern) and a water screw on the
// stern, built in the editor and set afloat at the shore.
bool hull_boat_on_shore(HeadlessGame& g, float* distance = nullptr);

// The default car in the editor at `distance` units from the middle of the goblin camp named
// `camp` ("camp_east", "camp_south", "camp_north", or any object below world/decor such as a
// flock), facing it, its wheels on the ground, after `settle` seconds on the meadow first (the
// far flocks fill meanwhile). False when the world has no such place.
bool car_at_camp(HeadlessGame& g, const std::string& camp, float distance = 30, float settle = 0);

}  // namespace scenarios
}  // namespace gy
