// Undo and redo in the real game on the shipped content: every kind of edit taken back leaves the
// machine file exactly as it was before the edit, and made again exactly as after it, also after a
// trip into play and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/constructor.h"
#include "editor/library.h"
#include "editor/painter.h"
#include "editor/undo.h"
#include "model/catalogue/menu_image.h"
#include "model/nrbf/machine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "tests/support/shipped_game.h"
#include "editor/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

struct UndoRun : test_support::ShippedGame {
  explicit UndoRun(const std::string& name) : ShippedGame("undo-" + name) {}

  undo_history& undo() { return *editor->undo_part(); }
  SceneObject* camera() { return game->scene().find_with_tag(tag::MainCamera); }

  // The machine file the editor writes now (saving leaves the editor building, so only from there).
  std::string saved() {
    EXPECT_EQ(editor->state, "constructor");
    auto* lib = editor->library_part();
    lib->car_name = "snapshot";
    lib->SaveCar();
    std::ifstream in(data / "saves1" / "snapshot.rgm", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Places the selected block on the first free anchor (whose preview fits), the way the build
  // button does; the anchor it used, or null.
  SceneObject* place_somewhere(int block, SceneObject* on = nullptr) {
    camera()->send(msg::SelectBlock, block);
    for (SceneObject* a : scene_index(on ? *on : *root)) {
      if (a->name != "joint") continue;
      editor->show_preview_on(a);
      game->frames(10);
      if (!editor->can_create) continue;
      camera()->send(msg::Place);
      game->frames(2);
      return a;
    }
    return nullptr;
  }

  Vec2 screen_of(Vec3 world) {
    const Vec2 size = game->input().screen_size();
    const Vec3 s = Camera::main_of(game->scene())->world_to_screen_point(world, int(size.x), int(size.y));
    return Vec2(s.x, size.y - s.y);
  }

  SceneObject* last_block() {
    SceneObject* last = nullptr;
    for (SceneObject* o : scene_index(*root))
      if (o->get<menu_image>()) last = o;
    return last;
  }
};

// Where two machine files part, for a failure message that a person can read.
::testing::AssertionResult same_bytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "files of " << a.size() << " and " << b.size() << " bytes differ from byte " << i;
}

// The same machine up to the last bits of its numbers: a machine that made the trip through its
// working copy comes back with its poses recomputed from the stored angles.
::testing::AssertionResult same_machine(const std::string& a, const std::string& b) {
  auto ra = nrbf::read_machine(a), rb = nrbf::read_machine(b);
  if (!ra || !rb) return ::testing::AssertionFailure() << "a file does not read";
  const nrbf::machine &x = ra.value(), &y = rb.value();
  if (x.obj_count != y.obj_count) return ::testing::AssertionFailure() << x.obj_count << " against " << y.obj_count << " objects";
  auto close = [](const std::optional<std::vector<float>>& u, const std::optional<std::vector<float>>& v) {
    if (!u || !v) return !u && !v;
    if (u->size() != v->size()) return false;
    for (size_t i = 0; i < u->size(); ++i) {
      const float d = std::abs((*u)[i] - (*v)[i]);
      if (d > 1e-3f && std::abs(d - 360.0f) > 1e-3f) return false;
    }
    return true;
  };
  if (!close(x.obj_pos_x, y.obj_pos_x) || !close(x.obj_pos_y, y.obj_pos_y) || !close(x.obj_pos_z, y.obj_pos_z) ||
      !close(x.obj_rot_x, y.obj_rot_x) || !close(x.obj_rot_y, y.obj_rot_y) || !close(x.obj_rot_z, y.obj_rot_z) ||
      !close(x.color_r, y.color_r) || !close(x.color_g, y.color_g) || !close(x.color_b, y.color_b))
    return ::testing::AssertionFailure() << "poses or colours differ";
  if (x.chaild_of != y.chaild_of) return ::testing::AssertionFailure() << "the tree differs";
  for (size_t i = 0; x.object_tupe && y.object_tupe && i < x.object_tupe->size(); ++i) {
    const auto &n = (*x.object_tupe)[i], &m = (*y.object_tupe)[i];
    if ((n ? *n : "") != (m ? *m : "")) return ::testing::AssertionFailure() << "object " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Each edit of the player, undone and redone one at a time and all in a row: the saved file before
// and after every edit is the same bytes again.
TEST(Undo, EveryEditUndoesAndRedoesToTheSameFile) {
  UndoRun run("edits");
  run.close_first_start_notices();
  ASSERT_GT(run.root->get_all_in_children<menu_image>().size(), 0u) << "the default car";
  EXPECT_EQ(run.undo().undo_count(), 0u) << "loading the car is no edit";

  std::vector<std::string> files{run.saved()};
  auto edited = [&](const char* what) {
    run.game->frames(3);
    files.push_back(run.saved());
    EXPECT_NE(files.back(), files[files.size() - 2]) << what << " changed the machine";
  };

  // Placing two boxes, the second one on the first.
  ASSERT_NE(run.place_somewhere(0), nullptr);
  edited("placing");
  SceneObject* first = run.last_block();
  ASSERT_NE(run.place_somewhere(0, first), nullptr);
  edited("placing another");
  // Turning the preview, then placing it turned.
  run.camera()->send(msg::SelectBlock, 0);
  SceneObject* spot = nullptr;
  for (SceneObject* a : scene_index(*run.root))
    if (a->name == "joint") {
      run.editor->show_preview_on(a);
      run.game->frames(10);
      if (run.editor->can_create) {
        spot = a;
        break;
      }
    }
  ASSERT_NE(spot, nullptr);
  const Quat unturned = run.editor->prewiev_object->rotation();
  run.camera()->send(msg::TurnPreview);
  run.camera()->send(msg::TurnPreview);
  const size_t before_turns = run.undo().undo_count();
  EXPECT_EQ(before_turns, 2u + 2u) << "two placements and two turns";
  run.camera()->send(msg::UndoEdit);
  run.camera()->send(msg::UndoEdit);
  ASSERT_NE(run.editor->prewiev_object.get(), nullptr);
  EXPECT_GT(std::abs(glm::dot(run.editor->prewiev_object->rotation(), unturned)), 0.9999f) << "both turns taken back";
  run.camera()->send(msg::RedoEdit);
  run.game->frames(10);
  ASSERT_TRUE(run.editor->can_create);
  run.camera()->send(msg::Place);
  edited("placing a turned block");

  // Painting a block (a lit colour that is new to the pool).
  run.camera()->send(msg::OpenPainting);
  run.editor->painter_part()->color_p = Color{0.9f, 0.1f, 0.6f, 1};
  run.editor->painter_part()->paint_pick(run.last_block());
  run.camera()->send(msg::ClosePainting);
  edited("painting");

  // Removing a block that carries another (the first box holds the second), chosen red.
  run.camera()->send(msg::Destroy);
  ASSERT_GT(first->get_all_in_children<menu_image>().size(), 1u) << "the first box carries the second";
  run.editor->temp_obj = first;
  run.camera()->send(msg::Place);
  run.camera()->send(msg::Destroy);
  edited("removing a block with what it carries");

  // Removing everything.
  run.camera()->send(msg::Destroy);
  run.camera()->send(msg::AskRemoveAll);
  run.camera()->send(msg::RemoveAll);
  run.camera()->send(msg::Destroy);
  edited("removing everything");
  EXPECT_EQ(run.root->get_all_in_children<menu_image>().size(), 0u);

  const size_t steps = files.size() - 1;
  ASSERT_EQ(run.undo().undo_count(), steps + 1) << "the turn that was kept is a step too";
  // One back and forth at each step, then all the way back.
  for (size_t i = steps; i > 0; --i) {
    run.camera()->send(msg::UndoEdit);
    run.game->frames(2);
    EXPECT_TRUE(same_bytes(run.saved(), files[i - 1])) << "undoing edit " << i;
    run.camera()->send(msg::RedoEdit);
    run.game->frames(2);
    EXPECT_TRUE(same_bytes(run.saved(), files[i])) << "redoing edit " << i;
    run.camera()->send(msg::UndoEdit);
    run.game->frames(2);
    if (i == 3) {  // the turned placement: its turn comes before it
      run.camera()->send(msg::UndoEdit);
      run.game->frames(2);
    }
  }
  EXPECT_TRUE(same_bytes(run.saved(), files[0]));
  EXPECT_EQ(run.undo().undo_count(), 0u);

  // A new edit after undoing drops what could have been redone.
  EXPECT_GT(run.undo().redo_count(), 0u);
  ASSERT_NE(run.place_somewhere(0), nullptr);
  EXPECT_EQ(run.undo().redo_count(), 0u);
}

// The history outlasts a trip into play: back in the editor the machine comes back from its
// working copy and the edits before play undo as they would have.
TEST(Undo, KeptAcrossPlayAndKeysAndButtonsWork) {
  UndoRun run("play");
  run.close_first_start_notices();
  const std::string at_start = run.saved();
  ASSERT_NE(run.place_somewhere(0), nullptr);
  run.game->frames(3);
  const std::string placed = run.saved();

  ASSERT_TRUE(run.press(ui_path::PlayButton));
  ASSERT_EQ(run.editor->state, "game");
  run.game->frames(60);
  run.camera()->send(msg::BackToEditor);
  run.game->frames(3);
  run.editor = run.game->scene().find_component<constructor>();
  run.root = run.game->scene().find_with_tag(tag::Machine);
  for (int i = 0; i < 600 && run.editor->state != "constructor"; ++i) run.game->frames(1);
  run.game->frames(10);
  ASSERT_EQ(run.editor->state, "constructor");
  const std::string back = run.saved();
  EXPECT_TRUE(same_machine(back, placed)) << "the working copy came back";
  ASSERT_EQ(run.undo().undo_count(), 1u);

  // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo. The block placed before play comes back as it
  // was placed; the rest of the machine as the working copy brought it back.
  Input& in = run.game->input();
  in.key("left ctrl", true);
  run.game->frames(1);
  in.key("z", true);
  run.game->frames(1);
  in.key("z", false);
  run.game->frames(2);
  const std::string undone = run.saved();
  EXPECT_TRUE(same_machine(undone, at_start));
  in.key("left shift", true);
  in.key("z", true);
  run.game->frames(1);
  in.key("z", false);
  in.key("left shift", false);
  run.game->frames(2);
  const std::string redone = run.saved();
  EXPECT_TRUE(same_machine(redone, placed));
  run.camera()->send(msg::UndoEdit);
  run.game->frames(2);
  EXPECT_TRUE(same_bytes(run.saved(), undone));
  in.key("y", true);
  run.game->frames(1);
  in.key("y", false);
  in.key("left ctrl", false);
  run.game->frames(2);
  EXPECT_TRUE(same_bytes(run.saved(), redone));

  // A quick chord on a slow frame: Ctrl let go in the frame Z goes down still undoes.
  in.key("left ctrl", true);
  run.game->frames(1);
  in.key("z", true);
  in.key("left ctrl", false);
  run.game->frames(1);
  in.key("z", false);
  run.game->frames(2);
  EXPECT_TRUE(same_bytes(run.saved(), undone)) << "the quick Ctrl+Z was taken";
  run.camera()->send(msg::RedoEdit);
  run.game->frames(2);
  EXPECT_TRUE(same_bytes(run.saved(), redone));

  // The two buttons of the editor panel.
  ASSERT_TRUE(run.press(ui_path::UndoButton));
  run.game->frames(2);
  EXPECT_TRUE(same_bytes(run.saved(), undone));
  ASSERT_TRUE(run.press(ui_path::RedoButton));
  run.game->frames(2);
  EXPECT_TRUE(same_bytes(run.saved(), redone));

  // Loading another machine starts a new history.
  run.camera()->send(msg::Load, std::string("snapshot"));
  for (int i = 0; i < 600 && run.editor->state != "constructor"; ++i) run.game->frames(1);
  EXPECT_EQ(run.undo().undo_count(), 0u);
}

// A block chosen by a tap shows red until it goes; undoing its removal brings it back in its own
// colours, not in the red of the highlight.
TEST(Undo, ARemovalChosenByTapComesBackInItsOwnColours) {
  UndoRun run("tap");
  run.close_first_start_notices();
  const std::string before = run.saved();
  run.camera()->send(msg::Destroy);
  SceneObject* chosen = nullptr;
  for (auto& c : run.root->children()) {
    if (!c->get<menu_image>()) continue;
    run.game->input().tap(run.screen_of(c->position()));
    run.game->frames(3);
    if (run.editor->temp_obj.get() == c.get()) {
      chosen = c.get();
      break;
    }
  }
  ASSERT_NE(chosen, nullptr) << "a tap chose a block of the car";
  const Color red = chosen->get_in_children<MeshRenderer>()->shared_material()->visible_color();
  EXPECT_EQ(Vec3(red.r, red.g, red.b), Vec3(1, 0, 0)) << "the chosen block is red";
  run.camera()->send(msg::Place);
  run.game->frames(2);
  run.camera()->send(msg::UndoEdit);
  run.game->frames(2);
  run.camera()->send(msg::Destroy);
  EXPECT_TRUE(same_bytes(run.saved(), before));
}
