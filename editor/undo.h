#pragma once
// Undo and redo of the player's edits, beside `constructor` on the main camera object. Every edit
// is kept as the few operations it made (a block tree put in or taken out, materials swapped, the
// preview turned, the custom buttons changed), never as a copy of the machine, so undoing one
// edit costs what the edit touched. Objects are found again by their path of child positions
// below the root body, which a machine restored from its working copy keeps: the history lives
// in the services and so outlasts the reload that ends play.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_part.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"

namespace gy {

class SceneObject;

namespace undo_detail {

using Path = std::vector<int>;  // child positions (among children not being removed) from a base object

// One block of a stored tree: which catalogue entry, where below its holder, in what pose.
struct Piece {
  int holder = -1;  // the piece whose object holds it; -1: the tree's holder
  Path at;          // from that piece's object to the object it hangs on
  int sibling = 0;  // its position among the holder's children
  std::string name;
  Vec3 position{0}, scale{1};
  Quat rotation = identity_quat();
  std::string block_id;
};

// What one object looks like: its renderer's material and its light's colour.
struct Look {
  Path path;
  MaterialPtr material;  // null: the object has no renderer
  bool has_light = false;
  Color light{1, 1, 1, 1};
};

// A block with everything attached below it, as it stood.
struct Tree {
  Path holder;  // from the root body to the object the block hangs on
  std::vector<Piece> pieces;  // the top block first, each holder before what it holds
  std::vector<Look> looks;    // paths from the top block
};

// A custom button as the machine file keeps it, with its name.
struct Button {
  std::string name;
  Vec2 position{0};
  std::vector<int> objs, directs;
  int ico = 0;
  bool operator==(const Button&) const = default;
};

struct Op {
  enum class Kind { Insert, Erase, Looks, Turn, Buttons, Delay };
  Kind kind = Kind::Insert;
  Tree tree;                                 // Insert, Erase
  std::vector<Look> before, after;           // Looks: paths from the root body
  int block = 0;                             // Turn: the catalogue entry of the preview
  Path anchor;                               // Turn: the anchor under the preview
  Quat turned_from = identity_quat(), turned_to = identity_quat();  // Turn
  std::vector<Button> buttons_before, buttons_after;                // Buttons
  Path part;                                                        // Delay: the mechanism
  Vec3 cycle_before{0}, cycle_after{0};  // Delay: pause and work time [s], and whether the cycle runs (0/1)
};

// One edit of the player: what it did, and the custom buttons' bindings on either side of it.
struct Step {
  std::vector<Op> ops;
  std::vector<Button> bindings;  // before the step when it is done, after it when it is undone
};

struct History {
  std::vector<Step> done, undone;
  int open = 0;  // nesting of open steps
  Step building;
};

}  // namespace undo_detail

struct undo_history : ComponentOf<undo_history>, EditorPart {
  GY_COMPONENT_NAME("undo_history")

  static void handlers(Handlers<undo_history>& h);
  void on_create() override;
  void update(float dt) override;
  // Binds to the editor; the editor calls it when it binds its parts.
  void bind(constructor& editor);

  void Undo();
  void Redo();
  bool can_undo() const;
  bool can_redo() const;
  size_t undo_count() const;
  size_t redo_count() const;

  // ---- what the editor tells of its edits ----
  // An edit that makes several changes (a block and its mirror image) is one step: changes noted
  // between open_step and close_step undo together.
  void open_step();
  void close_step();
  // A block was just placed.
  void placed(SceneObject* block);
  // A block is about to be removed with everything below it.
  void removing(SceneObject* block);
  // The objects' materials are about to change, and have changed.
  void looks_before(const std::vector<SceneObject*>& objects);
  void looks_after();
  // The preview was turned from one rotation to another.
  void turned(Quat from, Quat to);
  // The custom buttons are about to change, and have changed (made, edited, deleted).
  void buttons_before();
  void buttons_after();
  // A mechanism's work/pause cycle is about to change, and has changed.
  void delay_before(SceneObject* mechanism);
  void delay_after(SceneObject* mechanism);
  // A machine other than the working copy is being loaded: the history starts afresh.
  void machine_loading(const std::string& name);

 private:
  undo_detail::History& history() const;
  bool editing() const;
  void push(undo_detail::Op op);
  void apply(const undo_detail::Op& op, bool forward);
  void settle(std::vector<undo_detail::Button> bindings);
  Routine settle_later(std::vector<undo_detail::Button> bindings);
  void forget_edit_in_progress();
  void rebuild_buttons(const std::vector<undo_detail::Button>& buttons);
  std::vector<SceneObject*> pending_looks_;
  std::vector<undo_detail::Look> looks_before_;
  std::vector<undo_detail::Button> buttons_before_;
  Vec3 cycle_before_{0};
  bool applying_ = false;
};

// ---- the pieces, public for the mirror, the benchmark and tests ----
namespace undo_detail {
// The path of `o` from `base` (empty when `o` is `base`; nothing found: {-1}).
Path path_of(const SceneObject* o, const SceneObject* base);
SceneObject* at_path(SceneObject* base, const Path& p);
Tree snapshot(SceneObject* block, SceneObject* root);
}  // namespace undo_detail

}  // namespace gy
