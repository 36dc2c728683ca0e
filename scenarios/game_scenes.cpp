/*
 * Runs the game in a temporary data folder, takes its editor through the first start, and puts
 * machines together block by block for a set of ready-made situations. A scene function usually
 * calls start_editor, may clear the stage, makes a Grid over the blocks that stand there, places
 * new ones through it, runs a few frames and then moves the root to its spot. Grid keeps the map
 * from whole-number cells to blocks, and slab_cells supplies cells in an order that lets each new
 * block attach to an earlier one. Positions on land and water come from the terrain's height
 * function, and most functions report failure by returning false.
 */
#include "scenarios/game_scenes.h"

#include <unistd.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "editor/constructor.h"
#include "editor/library.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_system.h"
#include "platform/physics/physics_world.h"
#include "world/terrain.h"
#include "editor/messages.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"

namespace gy::scenarios {

namespace fs = std::filesystem;

// The process id in the folder name keeps two runs with the same `name` apart, and clearing the
// folder first means that no earlier saves are found. `headless` and `data_dir` in the passed
// options are overwritten. After a failed load editor_ and root_ stay null, so check error()
// before using editor() or root().
HeadlessGame::HeadlessGame(const std::string& name, GameOptions options, bool window) {
  data_ = fs::temp_directory_path() / ("gy-scenario-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(data_);
  options.headless = !window;
  options.data_dir = data_;
  game_ = std::make_unique<Game>(options);
  if (!game_->load_scene(&error_)) return;
  editor_ = game_->scene().find_component<constructor>();
  root_ = game_->scene().find_with_tag(tag::Machine);
  if (!editor_ || !root_) error_ = "the editor scene has no editor or no root";
}

// The game goes first, so that it no longer uses the folder when that is deleted. The error_code
// overload keeps a failed deletion from throwing out of the destructor.
HeadlessGame::~HeadlessGame() {
  game_.reset();
  std::error_code ec;
  fs::remove_all(data_, ec);
}

Scene& HeadlessGame::scene() { return game_->scene(); }

// The constant false lets a caller record the reason and leave in one statement, `return
// fail(...)`. A later call replaces the earlier reason.
bool HeadlessGame::fail(const std::string& why) {
  error_ = why;
  return false;
}

// Expects a freshly loaded game: the editor must be asking the help question after 30 frames, so a
// second call on the same game fails. Each press gets a frame of its own before the next, since
// the second panel is reached through the first. A successful start takes 30 + 2 + 60 = 92 frames.
bool HeadlessGame::start_editor() {
  if (!editor_) return false;
  game_->frames(30);
  if (editor_->state != editor_state::HelpQuestion) return fail("the first start does not ask about help (" + editor_->state + ")");
  for (const char* p : {"help_q/no", "wats_new/ok"}) {
    std::string why;
    if (!game_->ui().press(p, &why)) return fail(why);
    game_->frames(1);
  }
  game_->frames(60);
  if (editor_->state != editor_state::Building) return fail("the editor is in \"" + editor_->state + "\" after the first start");
  return true;
}

// Takes only direct children of the root that carry a menu_image, so the root and its own anchors
// stay and can be built on again. Removal takes effect at the end of a frame; without the frames
// run here, a Grid made next would still record the old blocks.
void HeadlessGame::clear_stage() {
  for (auto& c : root_->children())
    if (c->get<menu_image>()) game_->scene().remove(c.get());
  game_->frames(2);
}

bool HeadlessGame::save(const std::string& name) {
  auto* lib = editor_->object()->get<library>();
  if (!lib) return fail("the editor has no library");
  lib->car_name = name;
  // The writer takes the file name from car_name, so that is set first. Success is judged by the
  // file in the data folder.
  lib->SaveCar();
  if (!fs::is_regular_file(data_ / "saves1" / (name + ".rgm"))) return fail("the editor did not write " + name);
  return true;
}

int HeadlessGame::block_count() const {
  return static_cast<int>(root_->get_all_in_children<menu_image>().size());
}

bool HeadlessGame::load(const std::string& name, int blocks, int max_frames) {
  game_->scene().find_with_tag(tag::MainCamera)->send(msg::Load, name);
  // Without this frame the blocks of the old machine would count towards `blocks` and the wait
  // could end too early.
  game_->frames(1);  // the machine on the stage goes at the end of the frame
  for (int i = 0; i < max_frames; ++i) {
    if (editor_->state == editor_state::Building && block_count() >= blocks) return true;
    game_->frame();
  }
  return fail(name + " loaded " + std::to_string(block_count()) + " of " + std::to_string(blocks) + " blocks");
}

bool HeadlessGame::press_play() {
  std::string why;
  if (!game_->ui().press(ui_path::PlayButton, &why)) return fail(why);
  // The state is read with no frame in between, because the switch into play happens inside the
  // press.
  if (editor_->state != "game") return fail("Play left the editor in \"" + editor_->state + "\"");
  return true;
}

namespace {

using Cell = std::tuple<int, int, int>;

// The grid of unit blocks around the root: cell (0, 0, 0) is the root itself.
struct Grid {
  HeadlessGame& g;
  // Holds the root as well as the blocks, so its cell counts as taken and serves as the first
  // neighbour to build on.
  std::map<Cell, SceneObject*> placed;
  // A copy taken when the Grid is made: place everything before moving the root, or cells and
  // anchors no longer match.
  Vec3 origin;

  explicit Grid(HeadlessGame& game) : g(game), origin(game.root().position()) {
    placed[{0, 0, 0}] = &game.root();
    for (SceneObject* o : scene_index(game.root()))
      if (o->get<menu_image>()) {
        // Offsets are taken along the world axes, so the machine has to stand unturned. Rounding
        // absorbs small errors: an offset of (0.98, 0, -2.01) becomes cell (1, 0, -2).
        const Vec3 d = o->position() - origin;
        placed[{int(std::lround(d.x)), int(std::lround(d.y)), int(std::lround(d.z))}] = o;
      }
  }

  Vec3 at(Cell c) const { return origin + Vec3(float(std::get<0>(c)), float(std::get<1>(c)), float(std::get<2>(c))); }

  // An anchor of a placed neighbour that sits on the cell.
  SceneObject* anchor_for(Cell c) const {
    // The neighbour below is tried first, then the four sides, then the one above. A block with
    // support beneath it therefore takes its anchor, and with it its rotation and parent, from
    // that support.
    static const int steps[6][3] = {{0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}};
    const Vec3 want = at(c);
    for (auto& s : steps) {
      auto it = placed.find({std::get<0>(c) + s[0], std::get<1>(c) + s[1], std::get<2>(c) + s[2]});
      if (it == placed.end()) continue;
      // The walk also reaches blocks attached further down the tree. The position test picks the
      // anchor on the wanted cell, with 0.05 for rounding, and the parent test accepts anchors at
      // most two levels below the neighbour.
      for (SceneObject* o : scene_index(*it->second))
        if (o->name == part::Anchor && glm::length(o->position() - want) < 0.05f &&
            (o->parent() == it->second || o->parent()->parent() == it->second))
          return o;
    }
    return nullptr;
  }

  // What the build button does once the preview stands on `anchor`: the selected block made
  // there, turned as the anchor is, owned by this device.
  SceneObject* place(const std::string& key, Cell c) {
    // A taken cell, a cell without a matching anchor and an unknown `key` all give nullptr and
    // leave the grid unchanged, so callers can simply count the successes.
    if (placed.count(c)) return nullptr;
    SceneObject* anchor = anchor_for(c);
    constructor& e = g.editor();
    SceneObject* templ = nullptr;
    for (auto& t : e.objs)
      if (t && t->name == key) templ = t.get();
    if (!anchor || !templ) return nullptr;
    // The new block becomes a sibling of the anchor, which makes it part of the neighbour's tree.
    // Entering it in `placed` afterwards lets later cells attach to it.
    SceneObject* block = g.scene().spawn(*templ, anchor->position(), anchor->rotation(), anchor->parent());
    block->name = templ->name;
    if (auto* mi = block->get<menu_image>()) mi->block_id = e.device_id;
    placed[c] = block;
    return block;
  }
};

// Cells of a slab around the root, nearest rows first, so every cell has a placed neighbour.
std::vector<Cell> slab_cells(int width, int depth, int layers) {
  std::vector<Cell> out;
  // Counts out from the middle by turns: 5 gives 0, 1, -1, 2, -2, and 4 gives 0, 1, -1, 2, so an
  // even size reaches one further on the positive side.
  auto outward = [](int n) {
    std::vector<int> v{0};
    for (int i = 1; static_cast<int>(v.size()) < n; ++i) {
      v.push_back(i);
      if (static_cast<int>(v.size()) < n) v.push_back(-i);
    }
    return v;
  };
  // Height is the outermost loop, so a layer is complete before the next one starts on top of it.
  for (int y = 0; y < layers; ++y)
    for (int z : outward(depth))
      for (int x : outward(width)) out.emplace_back(x, y, z);
  return out;
}

}  // namespace

int build_boxes(HeadlessGame& g, int blocks, int width, int depth) {
  Grid grid(g);
  int made = 0;
  // Leaves spare cells for the root's own and for refused ones. With 500 blocks on 20 x 25 this is
  // 1000 / 500 + 1 = 3 layers; on a cleared stage at most 499 boxes fit in the bottom one. The
  // result is below `blocks` if the slab runs out.
  const int layers = (blocks + width * depth) / (width * depth) + 1;
  for (const Cell& c : slab_cells(width, depth, layers)) {
    if (made >= blocks) break;
    if (grid.place("box", c)) ++made;
  }
  g.game().frames(2);
  return made;
}

int build_driving_machine(HeadlessGame& g, int blocks, int mechanisms, int wheels) {
  Grid grid(g);
  // About four layers of boxes; the footprint half again as long as it is wide.
  const int boxes = std::max(0, blocks - mechanisms - wheels);
  // Taking at least mechanisms * 4 keeps the top large enough for about one hinge per column. `|
  // 1` makes both sizes odd, so the slab is symmetric about the root. For 200 boxes and 20
  // mechanisms: sqrt(200 / 4 / 1.5) = 5.77, rounded to 6, made 7; the depth is 10, made 11.
  const int width = std::max(3, int(std::lround(std::sqrt(std::max(boxes, mechanisms * 4) / 4.0 / 1.5))) | 1);
  const int depth = std::max(3, (width * 3 / 2) | 1);
  // Rounding down and adding one always gives at least boxes + 1 cells, which covers the root's
  // cell: 200 / 77 + 1 = 3 layers, or 231 cells.
  const int layers = boxes / (width * depth) + 1;
  int made = 0;
  for (const Cell& c : slab_cells(width, depth, layers)) {
    if (made >= boxes) break;
    if (grid.place("box", c)) ++made;
  }
  // The wheels on the sides of the bottom layer, spread along the length, two by two.
  const int side = width / 2 + 1, reach = std::max(1, depth / 2 - 1);
  const int per_side = (wheels + 1) / 2;
  for (int i = 0; i < wheels; ++i) {
    const int k = i / 2;
    // Even wheels go to the positive side and odd ones to the negative, both at the same z. With
    // depth 11 and 6 wheels, reach is 4 and per_side 3, giving z = -4, 0 and 4. A lone pair sits
    // at 0, which also avoids dividing by zero. Wheels that land on a taken cell are not counted.
    const int z = per_side > 1 ? -reach + (2 * reach * k) / (per_side - 1) : 0;
    if (grid.place("wheel", {i % 2 ? -side : side, 0, z})) ++made;
  }
  // A hinge on top of each column, as far as they go.
  std::map<std::pair<int, int>, int> top;
  // Finds the highest block of each column before any hinge is placed. The test against `side`
  // leaves out the wheels, which stand at exactly that distance.
  for (const auto& [c, o] : grid.placed)
    if (std::abs(std::get<0>(c)) < side) {
      auto [it, fresh] = top.try_emplace({std::get<0>(c), std::get<2>(c)}, std::get<1>(c));
      if (!fresh) it->second = std::max(it->second, std::get<1>(c));
    }
  int hinges = 0;
  // A single layer visits each column once, from the middle outwards, so a column gets one hinge
  // at most.
  for (const Cell& c : slab_cells(width, depth, 1)) {
    if (hinges >= mechanisms) break;
    auto it = top.find({std::get<0>(c), std::get<2>(c)});
    if (it != top.end() && grid.place("hinge", {std::get<0>(c), it->second + 1, std::get<2>(c)})) ++hinges;
  }
  made += hinges;
  g.game().frames(2);
  return made;
}

bool car_on_hills(HeadlessGame& g) { return g.start_editor() && g.block_count() > 0; }

// The shooting range of the shipped scene, whose children include its target dummies.
constexpr std::string_view kShootingRange = "shooting_range";

bool armed_car_at_range(HeadlessGame& g, int lane) {
  if (!g.start_editor()) return false;
  Grid grid(g);
  // The second weapon is tried only if the first found its place; a failure still runs the frames
  // below before false is returned.
  bool armed = grid.place("gun", {0, 1, 1}) && grid.place("rocket_launcher", {0, 1, -1});
  // The cannon on the plank that covers the root, on its top anchor.
  SceneObject* plank = grid.placed.count({0, 1, 0}) ? grid.placed[{0, 1, 0}] : nullptr;
  SceneObject* top = nullptr;
  // Only anchors directly under the plank count, and the highest wins, so the cannon stands on top
  // and not at a side.
  for (SceneObject* o : plank ? scene_index(*plank) : std::vector<SceneObject*>{})
    if (o->name == part::Anchor && o->parent() == plank && (!top || o->position().y > top->position().y)) top = o;
  SceneObject* cannon = nullptr;
  for (auto& t : g.editor().objs)
    if (t && t->name == "cannon") cannon = t.get();
  armed = armed && top && cannon;
  if (armed) {
    SceneObject* b = g.scene().spawn(*cannon, top->position(), top->rotation(), plank);
    b->name = cannon->name;
  }
  g.game().frames(2);
  std::vector<SceneObject*> dummies;
  for (const auto& r : g.scene().roots())
    if (r->name == kShootingRange)
      for (const auto& c : r->children())
        if (c->tag == tag::Enemy) dummies.push_back(c.get());
  if (!armed || lane < 0 || lane >= static_cast<int>(dummies.size())) return false;
  // Nine units before the dummy, looking at it.
  const Vec3 d = dummies[lane]->position();
  // Only the position changes. The car looks at the dummy because it already faces along +z: a
  // dummy at z = 40 puts the root at z = 31.
  g.root().set_position(Vec3(d.x, g.root().position().y, d.z - 9));
  g.game().frames(1);
  return true;
}

bool boat_on_lake(HeadlessGame& g) {
  if (!g.start_editor()) return false;
  g.clear_stage();
  Grid grid(g);
  int made = 0;
  // A deck of boxes five long and three wide, a float under every deck block.
  for (const Cell& c : slab_cells(3, 5, 1)) made += grid.place("box", c) ? 1 : 0;
  // The deck comes first because the floats need something to hang from. The root fills one of the
  // 15 deck cells, so at most 14 boxes and 15 floats are made, and 20 of these 29 are enough to go
  // on.
  for (const Cell& c : slab_cells(3, 5, 1))
    made += grid.place("float", {std::get<0>(c), -1, std::get<2>(c)}) ? 1 : 0;
  g.game().frames(2);
  const terrain* ground = g.scene().find_component<terrain>();
  if (made < 20 || !ground) return false;
  // Out over the middle of the lake, the floats on the water.
  g.root().set_position(Vec3(ground->lake_center.x, ground->water_level + 1, ground->lake_center.y));
  g.game().frames(1);
  return true;
}

bool hull_boat_on_shore(HeadlessGame& g, float* distance) {
  if (!g.start_editor()) return false;
  g.clear_stage();
  Grid grid(g);
  int made = 0;
  for (const Cell& c : {Cell{-1, 0, 0}, Cell{1, 0, 0}, Cell{0, 0, 1}, Cell{0, 0, -1}})
    made += grid.place("hull", c) ? 1 : 0;
  // Comes after the hulls, since the stern hull at (0, 0, -1) is the screw's only neighbour. All
  // five parts must be in place before the boat is moved.
  made += grid.place("water_screw", {0, 0, -2}) ? 1 : 0;
  g.game().frames(2);
  return made == 5 && afloat_at_shore(g, distance);
}

bool car_at_camp(HeadlessGame& g, const std::string& camp, float distance, float settle) {
  if (!g.start_editor() || g.block_count() == 0) return false;
  // Turns seconds into frames at 60 a second, so 2.5 gives 150.
  g.game().frames(static_cast<int>(settle * 60));
  SceneObject* c = g.scene().find("world/decor/" + camp);
  const terrain* ground = g.scene().find_component<terrain>();
  if (!c || !ground) return false;
  // The meadow is taken to lie at the world's origin. For a camp at x = 60, z = 80 and a distance
  // of 30, the car goes to (42, 56), on the line between the two.
  const Vec3 mid = c->position();
  // Come from the meadow's side, along the way the path leads in.
  Vec2 from = glm::normalize(Vec2(-mid.x, -mid.z)) * distance + Vec2(mid.x, mid.z);
  const Vec3 origin = ground->object()->position();
  // height() works in the terrain's own coordinates, so the origin is subtracted going in and its
  // y added to the result.
  const float y = origin.y + ground->height(from.x - origin.x, from.y - origin.z);
  const Vec2 ahead = glm::normalize(Vec2(mid.x, mid.z) - from);
  // atan2(x, z) is the turn about the y axis that brings +z onto the wanted direction: ahead = (1,
  // 0) gives 90 degrees.
  g.root().set_pose(Vec3(from.x, y + 1.2f, from.y), glm::angleAxis(std::atan2(ahead.x, ahead.y), Vec3(0, 1, 0)));
  g.game().frames(1);
  return true;
}

bool afloat_at_shore(HeadlessGame& g, float* distance) {
  const terrain* ground = g.scene().find_component<terrain>();
  if (!ground) return false;
  const Vec3 origin = ground->object()->position();
  const float level = origin.y + ground->water_level;
  const Vec2 centre = ground->lake_center;
  // Positive under water and negative where the ground stands above the surface.
  auto depth = [&](Vec2 p) { return level - (origin.y + ground->height(p.x - origin.x, p.y - origin.z)); };
  // From the middle towards the meadow, out to where the water is still a unit deep.
  const Vec2 to_meadow = glm::normalize(Vec2(origin.x, origin.z) - centre);
  float out = 0;
  while (out < ground->lake_radius * 2 && depth(centre + to_meadow * (out + 0.5f)) > 1.0f) out += 0.5f;
  const Vec2 start = centre + to_meadow * out;
  // Walks back from the start through the middle in half units until the next step would be dry.
  // The limit of four radii ends the search if no shore turns up.
  float across = 0;
  while (across < ground->lake_radius * 4 && depth(start - to_meadow * (across + 0.5f)) > 0) across += 0.5f;
  if (distance) *distance = across;
  // Afloat, bow towards the middle: the hulls' floors a little under the surface.
  const Vec2 bow = -to_meadow;
  g.root().set_pose(Vec3(start.x, level + 0.3f, start.y),
                    glm::angleAxis(std::atan2(bow.x, bow.y), Vec3(0, 1, 0)));
  g.game().frames(1);
  return true;
}

bool car_at_castle(HeadlessGame& g, float distance) {
  return car_facing(g, "world/decor/castle_east/bastion_l", distance);
}

bool car_facing(HeadlessGame& g, const std::string& path, float distance, const std::string& weapon) {
  if (!g.start_editor()) return false;
  SceneObject* thing = g.scene().find(path);
  if (!thing) return g.fail("the shipped world has no " + path);
  Grid grid(g);
  bool armed = false;
  // Tries the first layer above the root before the second, each in the order middle, front, back.
  // The first cell that is free and has an anchor takes the weapon.
  for (Cell c : {Cell{0, 1, 0}, Cell{0, 1, 1}, Cell{0, 1, -1}, Cell{0, 2, 0}, Cell{0, 2, 1}, Cell{0, 2, -1}})
    if (!armed && grid.place(weapon, c)) armed = true;
  if (!armed) return g.fail("no " + weapon + " could be placed on the car's roof");
  g.game().frames(2);
  // In front of it (its forward side), facing it.
  const Vec3 f = thing->forward();
  // Only the level part of the forward direction counts; if it points almost straight up or down,
  // +z stands in, as a near-zero vector has no usable direction.
  const Vec3 out = glm::length(Vec3(f.x, 0, f.z)) > 0.1f ? glm::normalize(Vec3(f.x, 0, f.z)) : Vec3(0, 0, 1);
  const Vec3 at = thing->position() + out * distance;
  float y = at.y + 1;
  if (PhysicsWorld* physics = PhysicsWorld::of(g.scene())) {
    RaycastHit hit;
    // Looks for the ground from 60 units above the spot down to 140 below it, passing over
    // triggers. With no hit, the height stays one unit above the object's own.
    if (physics->raycast(at + Vec3(0, 60, 0), {0, -1, 0}, 200, kAllLayers, &hit, QueryTriggers::Ignore))
      y = hit.point.y + 1;
  }
  g.root().set_pose({at.x, y, at.z}, glm::angleAxis(std::atan2(-out.x, -out.z), Vec3(0, 1, 0)));
  g.game().frames(1);
  return true;
}

bool car_on_lake_bed(HeadlessGame& g) {
  if (!g.start_editor()) return false;
  const terrain* ground = g.scene().find_component<terrain>();
  if (!ground) return false;
  const Vec3 origin = ground->object()->position();
  // Halfway out from the middle towards the meadow, where the water is a few units deep.
  const Vec2 c = ground->lake_center;
  const Vec2 to_meadow = glm::normalize(Vec2(origin.x, origin.z) - c);
  // A radius of 40 puts the car 12 units from the middle. It is set 0.8 above the bed and turned
  // away from the meadow, towards the middle.
  const Vec2 p = c + to_meadow * (ground->lake_radius * 0.3f);
  const float bed = origin.y + ground->height(p.x - origin.x, p.y - origin.z);
  g.root().set_pose({p.x, bed + 0.8f, p.y}, glm::angleAxis(std::atan2(-to_meadow.x, -to_meadow.y), Vec3(0, 1, 0)));
  g.game().frames(1);
  return true;
}

}  // namespace gy::scenarios
