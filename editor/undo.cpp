/*
 * Records edits to the machine as lists of small operations and replays them backwards or
 * forwards. An editing method hands an operation to push, which files it in the step opened by
 * open_step, and the outermost close_step puts that step on the done stack. Undo and Redo move a
 * step between the two stacks, run its operations through apply and then let settle restore the
 * button bindings one frame later. Objects are stored as paths of child positions, so paths
 * resolve only if operations are replayed in strict order. The before and after methods work in
 * pairs through member fields.
 */
#include "editor/undo.h"

#include <algorithm>

#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "machine/conf_joint_rull.h"
#include "machine/custom_button.h"
#include "machine/messages.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/services.h"

namespace gy {

namespace es = editor_state;
using namespace undo_detail;

namespace undo_detail {

namespace {

// The children that stay: one removed in this frame is still listed until the frame ends.
int live_index(const SceneObject* o) {
  // Counts only the siblings that stay, but still answers for an object that is itself being
  // removed. With children A (being removed), B and C, B gives 0 and C gives 1. An object without
  // a parent gives 0.
  const SceneObject* p = o->parent();
  if (!p) return 0;
  int i = 0;
  for (auto& c : p->children()) {
    if (c.get() == o) return i;
    if (!c->removal_pending()) ++i;
  }
  return -1;
}

// Inverse of live_index for children that stay. A negative index gives null, which is how the path
// {-1} from path_of ends up resolving to nothing.
SceneObject* live_child(SceneObject* p, int index) {
  if (!p || index < 0) return nullptr;
  int i = 0;
  for (auto& c : p->children()) {
    if (c->removal_pending()) continue;
    if (i++ == index) return c.get();
  }
  return nullptr;
}

// The position among all children at which an object becomes the live child `index`.
int raw_index_for(SceneObject* p, int index) {
  // With children A (being removed), B and C, live index 1 gives raw position 2. An index past the
  // last live child gives the full child count, so the object goes to the end.
  int live = 0, raw = 0;
  for (auto& c : p->children()) {
    if (!c->removal_pending()) {
      if (live == index) return raw;
      ++live;
    }
    ++raw;
  }
  return raw;
}

// Needs a non-null object. The path is only stored, so the caller chooses its base: the top block
// for a tree, the root body for a Looks operation.
Look look_of(SceneObject* o, Path path) {
  Look l;
  l.path = std::move(path);
  if (auto* r = o->get<MeshRenderer>()) l.material = r->shared_material();
  if (auto* li = o->get<Light>()) {
    l.has_light = true;
    l.light = li->color;
  }
  return l;
}

// A missing object is skipped, and a null material leaves the renderer as it is, so a look whose
// path no longer resolves does no harm to the rest of the replay.
void put_look(SceneObject* o, const Look& l) {
  if (!o) return;
  if (l.material)
    if (auto* r = o->get<MeshRenderer>()) r->set_shared_material(l.material);
  if (l.has_light)
    if (auto* li = o->get<Light>()) li->color = l.light;
}

}  // namespace

// Climbs from the object to the base collecting positions, then reverses them so the path reads
// downwards. An object that is the base gives an empty path; one that does not hang below it gives
// {-1}.
Path path_of(const SceneObject* o, const SceneObject* base) {
  Path p;
  while (o && o != base) {
    const int i = live_index(o);
    if (i < 0) return {-1};
    p.push_back(i);
    o = o->parent();
  }
  if (o != base) return {-1};
  std::reverse(p.begin(), p.end());
  return p;
}

// An empty path returns the base itself, even when that is null. One step that finds no child ends
// the search with null.
SceneObject* at_path(SceneObject* base, const Path& p) {
  SceneObject* o = base;
  for (int i : p) {
    o = live_child(o, i);
    if (!o) return nullptr;
  }
  return o;
}

// Call it while the block still hangs in its final place, because the holder path, sibling index
// and pose are read from the live scene.
Tree snapshot(SceneObject* block, SceneObject* root) {
  Tree t;
  t.holder = path_of(block->parent(), root);
  // Depth first, so a holder's piece is always listed before what it holds.
  struct Visit {
    SceneObject* o;
    int piece;  // the piece the object belongs to
  };
  std::vector<Visit> stack{{block, -1}};
  std::vector<SceneObject*> piece_objects;
  while (!stack.empty()) {
    Visit v = stack.back();
    stack.pop_back();
    SceneObject* o = v.o;
    int piece = v.piece;
    // The top block and objects with a menu_image become pieces. Other objects are not stored,
    // since they return with the spawned template; they count only as steps in a path. If block T
    // has a plain child at 0 and block B is that child's first child, B is stored with holder 0,
    // at {0} and sibling 0.
    if (o == block || o->get<menu_image>()) {
      Piece pc;
      pc.holder = v.piece;
      if (v.piece >= 0) pc.at = path_of(o->parent(), piece_objects[static_cast<size_t>(v.piece)]);
      pc.sibling = live_index(o);
      pc.name = o->name;
      pc.position = o->local_position();
      pc.rotation = o->local_rotation();
      pc.scale = o->local_scale();
      if (auto* mi = o->get<menu_image>()) pc.block_id = mi->block_id;
      piece = static_cast<int>(t.pieces.size());
      t.pieces.push_back(std::move(pc));
      piece_objects.push_back(o);
    }
    if (o->get<MeshRenderer>() || o->get<Light>()) t.looks.push_back(look_of(o, path_of(o, block)));
    const auto& ch = o->children();
    // Pushed in reverse so that the stack yields the children first to last. Siblings are then put
    // back in rising order, and each sibling index finds the earlier ones already in place.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if (!(*it)->removal_pending()) stack.push_back({it->get(), piece});
  }
  return t;
}

}  // namespace undo_detail

namespace {

// The order of the result matters: settle_later pairs these records with the live buttons by
// position. Buttons being removed are left out, as they are still listed until the frame ends.
std::vector<Button> capture_buttons(SceneObject* panel) {
  std::vector<Button> out;
  if (!panel) return out;
  for (auto* b : panel->get_all_in_children<custom_button_component>(true)) {
    if (b->object()->removal_pending()) continue;
    Button rec;
    rec.name = b->object()->name;
    rec.position = anchored_position(b->object());
    rec.objs = b->objs_indexis;
    rec.directs = b->directs;
    rec.ico = b->ico_index;
    out.push_back(std::move(rec));
  }
  return out;
}

}  // namespace

// Runs before a step is applied, because the replay may remove or replace the very objects the
// preview or the chosen block refers to.
void undo_history::forget_edit_in_progress() {
  constructor& e = ed();
  e.destroy_preview();
  if (e.state == es::Removing) {
    e.ClearPaint();
    e.temp_obj = ObjRef();
  }
}

void undo_history::rebuild_buttons(const std::vector<Button>& buttons) {
  constructor& e = ed();
  SceneObject* panel = e.game_gui.get();
  if (!panel || !e.custom_button) return;
  // The old buttons stay listed until the frame ends, next to the new ones. Code that lists the
  // buttons in the meantime has to skip those pending removal.
  for (auto* b : panel->get_all_in_children<custom_button_component>(true)) scene().remove(b->object());
  for (const Button& rec : buttons) {
    SceneObject* b = scene().spawn(*e.custom_button, panel);
    b->name = rec.name;
    b->set_local_scale(Vec3(1));
    set_anchored_position(b, rec.position);
    if (auto* cb = b->get<custom_button_component>()) {
      cb->objs_indexis = rec.objs;
      cb->directs = rec.directs;
      cb->ico_index = rec.ico;
    }
  }
}

void undo_history::handlers(Handlers<undo_history>& h) {
  h.on(msg::UndoEdit, &undo_history::Undo);
  h.on(msg::RedoEdit, &undo_history::Redo);
}

void undo_history::on_create() { join_editor(*this); }

void undo_history::bind(constructor& editor) { editor_ = &editor; }

// Dereferences the services without a check, so callers test scene().services() first, directly or
// through editing().
History& undo_history::history() const { return scene().services()->kept<History>("editor undo history"); }

bool undo_history::editing() const {
  if (!editor_ || !scene().services()) return false;
  const std::string& s = ed().state;
  return s == es::Building || s == es::Removing || s == es::Painting;
}

bool undo_history::can_undo() const { return editing() && !history().done.empty(); }
bool undo_history::can_redo() const { return editing() && !history().undone.empty(); }
size_t undo_history::undo_count() const { return scene().services() ? history().done.size() : 0; }
size_t undo_history::redo_count() const { return scene().services() ? history().undone.size() : 0; }

void undo_history::update(float) {
  Input* in = Input::of(scene());
  if (!in || !editing()) return;
  // A modifier let go in the same frame as the letter went down still counts: a quick chord on a
  // slow frame arrives that way.
  auto held = [in](const char* key) { return in->get_key(key) || in->get_key_up(key); };
  const bool ctrl = held("left ctrl") || held("right ctrl");
  if (!ctrl) return;
  const bool shift = held("left shift") || held("right shift");
  // Ctrl+Z undoes, while Ctrl+Shift+Z and Ctrl+Y both redo.
  if (in->get_key_down("z")) shift ? Redo() : Undo();
  if (in->get_key_down("y")) Redo();
}

// ---- recording ----

void undo_history::open_step() {
  if (!editor_ || applying_ || !scene().services()) return;
  History& h = history();
  // Only the outermost call starts a step and captures the bindings, so it must come before the
  // first change. Nested calls, such as the one in push, just raise the counter.
  if (h.open++ == 0) {
    h.building = Step{};
    h.building.bindings = capture_buttons(ed().game_gui.get());
  }
}

void undo_history::close_step() {
  if (!editor_ || applying_ || !scene().services()) return;
  History& h = history();
  // An unmatched close is ignored, and an inner close only lowers the counter: with open at 2 it
  // drops to 1 and the step stays open.
  if (h.open == 0 || --h.open > 0) return;
  // A step without operations is not stored and leaves the redo stack intact. A stored step clears
  // that stack, since its paths describe a machine that no longer exists.
  if (h.building.ops.empty()) return;
  h.done.push_back(std::move(h.building));
  h.building = Step{};
  h.undone.clear();
}

// While applying_ is set, notes are dropped, so changes made by a replay cannot be recorded as new
// edits.
void undo_history::push(Op op) {
  if (!editor_ || applying_ || !scene().services()) return;
  // A change noted outside a step is a step of its own.
  open_step();
  history().building.ops.push_back(std::move(op));
  close_step();
}

// Call it after the block is attached and posed, because the snapshot is taken at once.
void undo_history::placed(SceneObject* block) {
  if (!block || !ed().root_obj) return;
  Op op;
  op.kind = Op::Kind::Insert;
  op.tree = snapshot(block, ed().root_obj.get());
  push(std::move(op));
}

void undo_history::removing(SceneObject* block) {
  if (!block || !ed().root_obj) return;
  Op op;
  op.kind = Op::Kind::Erase;
  op.tree = snapshot(block, ed().root_obj.get());
  // The block chosen for removal shows red copies: the tree keeps the materials it had.
  constructor& e = ed();
  // renders[i] and start_materials[i] belong together, so the material saved for a matching
  // renderer's object replaces the red one in the snapshot.
  for (Look& l : op.tree.looks) {
    SceneObject* o = at_path(block, l.path);
    for (size_t i = 0; i < e.renders.size() && i < e.start_materials.size(); ++i)
      if (e.renders[i].get() == o) l.material = e.start_materials[i];
  }
  push(std::move(op));
}

// Keeps raw pointers until looks_after, so the objects must be non-null and outlive the change
// between the two calls.
void undo_history::looks_before(const std::vector<SceneObject*>& objects) {
  pending_looks_ = objects;
  looks_before_.clear();
  SceneObject* root = editor_ ? ed().root_obj.get() : nullptr;
  if (!root) return;
  for (SceneObject* o : objects) looks_before_.push_back(look_of(o, path_of(o, root)));
}

void undo_history::looks_after() {
  SceneObject* root = editor_ ? ed().root_obj.get() : nullptr;
  if (!root || pending_looks_.empty()) return;
  Op op;
  op.kind = Op::Kind::Looks;
  op.before = std::move(looks_before_);
  for (SceneObject* o : pending_looks_) op.after.push_back(look_of(o, path_of(o, root)));
  pending_looks_.clear();
  looks_before_.clear();
  push(std::move(op));
}

void undo_history::turned(Quat from, Quat to) {
  if (!editor_ || !ed().root_obj || !ed().temp_hit_obj) return;
  Op op;
  op.kind = Op::Kind::Turn;
  op.block = ed().obj_index;
  op.anchor = path_of(ed().temp_hit_obj.get(), ed().root_obj.get());
  op.turned_from = from;
  op.turned_to = to;
  push(std::move(op));
}

void undo_history::buttons_before() { buttons_before_ = capture_buttons(editor_ ? ed().game_gui.get() : nullptr); }

void undo_history::buttons_after() {
  if (!editor_) return;
  Op op;
  op.kind = Op::Kind::Buttons;
  op.buttons_before = std::move(buttons_before_);
  op.buttons_after = capture_buttons(ed().game_gui.get());
  buttons_before_.clear();
  if (op.buttons_after == op.buttons_before) return;  // nothing was made or deleted
  push(std::move(op));
}

namespace {
// Packs the cycle into one vector: a pause of 2, a work time of 3 and a running cycle give (2, 3,
// 1). The Delay case in apply unpacks it in the same order.
Vec3 cycle_of(SceneObject* mechanism) {
  auto* m = mechanism ? mechanism->get<conf_joint_rull>() : nullptr;
  return m ? Vec3(m->delay_time, m->doing_time, m->doing ? 1.0f : 0.0f) : Vec3(0);
}
}  // namespace

void undo_history::delay_before(SceneObject* mechanism) { cycle_before_ = cycle_of(mechanism); }

void undo_history::delay_after(SceneObject* mechanism) {
  if (!editor_ || !mechanism || !ed().root_obj || !mechanism->get<conf_joint_rull>()) return;
  Op op;
  op.kind = Op::Kind::Delay;
  op.part = path_of(mechanism, ed().root_obj.get());
  op.cycle_before = cycle_before_;
  op.cycle_after = cycle_of(mechanism);
  push(std::move(op));
}

void undo_history::machine_loading(const std::string& name) {
  // The working copy is exempt because its reload restores the same child positions, so the stored
  // paths still resolve.
  if (!scene().services() || name == machine_name::WorkingCopy) return;
  History& h = history();
  h.done.clear();
  h.undone.clear();
}

// ---- undoing ----

void undo_history::Undo() {
  if (!can_undo()) return;
  History& h = history();
  Step step = std::move(h.done.back());
  h.done.pop_back();
  constructor& e = ed();
  forget_edit_in_progress();
  std::vector<Button> before = std::move(step.bindings);
  // The step carries one side of the bindings at a time. The earlier side is taken out for settle,
  // and the present side is saved here, before anything changes, for a later Redo.
  step.bindings = capture_buttons(e.game_gui.get());
  applying_ = true;
  // Last operation first, because each path was taken after the operations before it. If a block
  // went in at position 4 and its mirror image at 5, removing 5 first leaves 4 valid.
  for (auto it = step.ops.rbegin(); it != step.ops.rend(); ++it) apply(*it, false);
  applying_ = false;
  settle(std::move(before));
  h.undone.push_back(std::move(step));
}

void undo_history::Redo() {
  if (!can_redo()) return;
  History& h = history();
  Step step = std::move(h.undone.back());
  h.undone.pop_back();
  constructor& e = ed();
  forget_edit_in_progress();
  std::vector<Button> after = std::move(step.bindings);
  step.bindings = capture_buttons(e.game_gui.get());
  applying_ = true;
  // Forward order, so each operation meets the child positions it was recorded with.
  for (const Op& op : step.ops) apply(op, true);
  applying_ = false;
  settle(std::move(after));
  h.done.push_back(std::move(step));
}

void undo_history::apply(const Op& op, bool forward) {
  constructor& e = ed();
  SceneObject* root = e.root_obj.get();
  if (!root) return;
  auto insert = [&](const Tree& t) {
    // Runs parallel to the pieces. A piece that cannot be made leaves a null entry, which keeps
    // later holder numbers right and makes the pieces hanging on it fail too.
    std::vector<SceneObject*> made;
    for (const Piece& pc : t.pieces) {
      SceneObject* holder =
          pc.holder < 0 ? at_path(root, t.holder) : at_path(made[static_cast<size_t>(pc.holder)], pc.at);
      SceneObject* templ = nullptr;
      for (auto& c : e.objs)
        if (c && c->name == pc.name) {
          templ = c.get();
          break;
        }
      if (!holder || !templ) {
        made.push_back(nullptr);
        scene().services()->log("undo: cannot put back " + pc.name);
        continue;
      }
      SceneObject* b = scene().spawn(*templ, holder);
      // Pieces are matched to templates by name, so the copy must carry the template's exact name
      // for a later snapshot to be put back.
      b->name = templ->name;
      b->set_sibling_index(raw_index_for(holder, pc.sibling));
      b->set_local_position(pc.position);
      b->set_local_rotation(pc.rotation);
      b->set_local_scale(pc.scale);
      if (auto* mi = b->get<menu_image>()) mi->block_id = pc.block_id;
      made.push_back(b);
    }
    // Looks come after all pieces, since their paths count the attached blocks as children.
    if (!made.empty() && made[0])
      for (const Look& l : t.looks) put_look(at_path(made[0], l.path), l);
  };
  auto erase = [&](const Tree& t) {
    if (t.pieces.empty()) return;
    SceneObject* holder = at_path(root, t.holder);
    // The block is found by position and not by pointer, because an earlier undo or redo may have
    // replaced the object. Only the top piece is removed; what hangs below goes with it.
    SceneObject* b = holder ? live_child(holder, t.pieces[0].sibling) : nullptr;
    if (b) scene().remove(b);
  };
  switch (op.kind) {
    case Op::Kind::Insert: forward ? insert(op.tree) : erase(op.tree); break;
    case Op::Kind::Erase: forward ? erase(op.tree) : insert(op.tree); break;
    case Op::Kind::Looks:
      for (const Look& l : forward ? op.after : op.before) put_look(at_path(root, l.path), l);
      break;
    case Op::Kind::Turn: {
      // The preview belongs to the building state, so in another state the step moves between the
      // stacks without a visible turn.
      if (e.state != es::Building) break;
      SceneObject* anchor = at_path(root, op.anchor);
      if (!anchor) break;
      if (op.block != e.obj_index) e.Changeobj(op.block);
      e.show_preview_on(anchor);
      if (e.prewiev_object) {
        e.inst_rotation = forward ? op.turned_to : op.turned_from;
        e.prewiev_object->set_rotation(e.inst_rotation);
      }
      break;
    }
    case Op::Kind::Buttons: rebuild_buttons(forward ? op.buttons_after : op.buttons_before); break;
    case Op::Kind::Delay:
      if (SceneObject* o = at_path(root, op.part))
        if (auto* m = o->get<conf_joint_rull>()) {
          const Vec3 c = forward ? op.cycle_after : op.cycle_before;
          m->delay_time = c.x;
          m->doing_time = c.y;
          m->doing = c.z != 0;
        }
      break;
  }
}

void undo_history::settle(std::vector<Button> bindings) {
  ed().start_routine(ed().CheckBuildBan());
  start_routine(settle_later(std::move(bindings)));
}

// Takes the bindings by value so that the coroutine owns them across the wait. The editor and the
// panel are looked up again after it.
Routine undo_history::settle_later(std::vector<Button> bindings) {
  // Removed blocks leave at the end of the frame; only then do the scene indices stand.
  co_await next_frame();
  if (!editor_) co_return;
  SceneObject* panel = ed().game_gui.get();
  if (!panel) co_return;
  std::vector<custom_button_component*> buttons;
  for (auto* b : panel->get_all_in_children<custom_button_component>(true))
    if (!b->object()->removal_pending()) buttons.push_back(b);
  // Records and buttons are paired by order alone, so with differing counts no binding is touched.
  if (buttons.size() != bindings.size()) co_return;
  // The buttons bind by scene index: the indices of before the edit find its parts again.
  const bool was_shown = panel->active_self();
  for (size_t i = 0; i < buttons.size(); ++i) {
    buttons[i]->objs_indexis = bindings[i].objs;
    buttons[i]->directs = bindings[i].directs;
    show(ed().game_gui);
    buttons[i]->object()->send(msg::RestoreBindings);
  }
  // The loop shows the panel before each message, so a panel that was hidden at the start is
  // hidden again here.
  if (!was_shown) hide(ed().game_gui);
}

}  // namespace gy
