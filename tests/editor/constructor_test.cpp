/*
 * Drives the machine editor through start-up and loading, and checks what ends up in the settings,
 * the interface and the scene. A test prepares settings and machine files in an EditorFixture,
 * calls build(), sends messages to the camera object and runs frames before it looks at the
 * result. The frames matter because the palette and the blocks arrive over time, while the state
 * after an answer such as HelpYes can be read straight after the send. Two settings steer a start:
 * "delete" at 1 keeps the store from being wiped, and "first_load" at 1 skips the help question.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "editor_fixture.h"
#include "model/catalogue/settings_keys.h"
#include "editor/messages.h"

using namespace gy;
using namespace gy::test;

namespace {
// Enough frames for the palette (0.2 s) and a small machine to load.
constexpr int kStartFrames = 40;
}  // namespace

// The data directory is new, so no key is stored and this counts as a first start. The 40 frames
// cover about 0.67 s, well past the palette's 0.2 s, so an empty root shows that loading is held
// by the question and is not merely late.
TEST(EditorStart, FirstStartAsksForHelpThenLoadsTheDefault) {
  EditorFixture f("first");
  f.build();
  f.frames(kStartFrames);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), 90) << "20 is written first, then 90";
  EXPECT_EQ(keys::get_int(f.settings(), keys::InfFuel), 1);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Rate), 1);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Big), 1);
  EXPECT_TRUE(f.shown("help_q"));
  EXPECT_TRUE(f.shown("wats_new"));
  EXPECT_EQ(f.editor->state, "help_q");
  EXPECT_TRUE(f.root_blocks().empty()) << "nothing loads until the question is answered";

  f.cam->send(msg::HelpNo);
  f.frames(kStartFrames);
  EXPECT_FALSE(f.shown("help_q"));
  EXPECT_TRUE(keys::has(f.settings(), keys::FirstLoad));
  EXPECT_EQ(f.editor->state, "constructor");
  // These are the two blocks that build() writes to temp.rgm in the content directory. The test
  // saved no working copy of its own, so the default is what loads.
  EXPECT_EQ(f.root_blocks(), (std::vector<std::string>{"box", "wheel"}));
  EXPECT_EQ(f.editor->obj.get(), f.catalogue[0].get()) << "entry 0 is selected";
}

TEST(EditorStart, HelpPagesAnswerAlsoLoadsOnce) {
  EditorFixture f("help");
  f.build();
  f.frames(kStartFrames);
  f.cam->send(msg::HelpYes);
  // No frame runs between the send and these checks, so the message handler itself must switch the
  // state and the windows.
  EXPECT_EQ(f.editor->state, "help");
  EXPECT_TRUE(f.shown("new_helps"));
  EXPECT_FALSE(f.shown("constructor"));
  f.cam->send(msg::CloseHelpPages);
  f.frames(kStartFrames);
  EXPECT_FALSE(f.shown("new_helps"));
  EXPECT_TRUE(f.shown("constructor"));
  EXPECT_EQ(f.root_blocks().size(), 2u);
  f.cam->send(msg::CloseHelpPages);  // a second close loads nothing more
  f.frames(kStartFrames);
  EXPECT_EQ(f.root_blocks().size(), 2u);
}

TEST(EditorStart, LaterStartLoadsTheWorkingCopyAndCountsStarts) {
  const fs::path data = fresh_dir("later");
  {
    // The inner scope ends the first session before the second fixture opens the same directory.
    // The fixture's destructor deletes only the content directory, so the settings written here
    // survive for the second start.
    EditorFixture first("later1", data);
    first.build();
    first.frames(kStartFrames);
    first.cam->send(msg::HelpNo);
    first.frames(kStartFrames);
  }
  EditorFixture f("later2", data);
  fs::create_directories(f.save("x").parent_path());
  // Three boxes differ from the default box and wheel, so the block list shows which of the two
  // files was loaded.
  f.write_machine(f.save("temp"), {{"box", 0}, {"box", 0}, {"box", 0}});
  f.build();
  f.frames(kStartFrames);
  EXPECT_FALSE(f.shown("help_q"));
  EXPECT_FALSE(f.shown("wats_new"));
  EXPECT_EQ(f.root_blocks(), (std::vector<std::string>{"box", "box", "box"}));
  EXPECT_EQ(keys::get_int(f.settings(), keys::Rate), 2);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Big), 2);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), 90) << "the one-time 90 is not repeated";
}

// The store holds values but no "delete" key, and that absence is what makes the start wipe it. No
// frame is run, so the wipe and the first values must be complete when build() returns.
TEST(EditorStart, UninitialisedStoreIsWipedFirst) {
  EditorFixture f("wipe");
  f.settings().set_int("money", 5000);
  f.settings().set_int("wheel", 1);
  f.settings().set_text("creator_name", "someone");
  f.build();
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), 90);
  EXPECT_FALSE(f.settings().has("wheel"));
  EXPECT_FALSE(f.settings().has("creator_name"));
  EXPECT_EQ(keys::get_int(f.settings(), keys::Delete), 1);
}

TEST(EditorStart, PaletteShowsLocksFromTemplatesAndStore) {
  EditorFixture f("palette");
  f.build();
  f.frames(kStartFrames);
  ASSERT_EQ(f.editor->all_buttons.size(), 3u);
  // Index i is the catalogue index: 0 box, 1 wheel, 2 plate. The template's lock starts inactive,
  // so an active one was switched on by the editor.
  auto lock_shown = [&](int i) { return f.editor->all_buttons[static_cast<size_t>(i)]->find("lock")->active_self(); };
  EXPECT_FALSE(lock_shown(0)) << "free entry";
  EXPECT_TRUE(lock_shown(1)) << "locked entry";
  EXPECT_TRUE(lock_shown(2)) << "locked silver entry";
  // The box has category 0 and the wheel category 1, which puts their buttons under bodies and
  // wheels.
  EXPECT_EQ(f.editor->all_buttons[0]->parent(), f.gui->find("constructor/elements/bodies/buttons"));
  EXPECT_EQ(f.editor->all_buttons[1]->parent(), f.gui->find("constructor/elements/wheels/buttons"));

  // Stored 1 unlocks at the next start; any other value keeps the lock.
  EditorFixture g("palette2");
  // Without this marker the start would wipe the two unlock values set below before the palette
  // could read them.
  g.settings().set_int("delete", 1);
  g.settings().set_int("wheel", 1);
  g.settings().set_int("plate", 2);
  g.build();
  g.frames(kStartFrames);
  EXPECT_FALSE(g.editor->all_buttons[1]->find("lock")->active_self());
  EXPECT_TRUE(g.editor->all_buttons[2]->find("lock")->active_self());
}

TEST(EditorLoading, FailurePathsAndTheDownloadedMachine) {
  EditorFixture f("fail");
  f.settings().set_int("delete", 1);
  // With both keys set the start neither wipes the store nor asks for help, so the default machine
  // loads without an answer.
  f.settings().set_int("first_load", 1);
  f.build();
  f.frames(kStartFrames);
  ASSERT_EQ(f.root_blocks().size(), 2u);

  // A named machine whose file is missing: the notice, and the old blocks are gone.
  f.cam->send(msg::Load, std::string("nothing_here"));
  f.frames(10);
  EXPECT_TRUE(f.shown("mes"));
  EXPECT_TRUE(f.root_blocks().empty());
  EXPECT_EQ(f.editor->state, "mes") << "the notice holds the editor until it is answered";
  // Loading closed the menu, so its button goes back to the editor, not to a menu not shown.
  f.cam->send(msg::CloseNoMachineNotice);
  EXPECT_EQ(f.editor->state, "constructor");
  EXPECT_FALSE(f.shown("mes"));

  // A file that is not a machine: the notice, and only the root with its anchors.
  std::ofstream(f.save("broken"), std::ios::binary) << "not a machine at all";
  f.cam->send(msg::Load, std::string("broken"));
  f.frames(10);
  EXPECT_TRUE(f.shown("mech_load_error"));
  EXPECT_TRUE(f.root_blocks().empty());
  // The two children left are the joints that build() put on the root; a failed load must not
  // remove them.
  EXPECT_EQ(f.root->child_count(), 2u);
  EXPECT_EQ(f.editor->state, "constructor");

  // A downloaded machine loads once and its file goes.
  f.write_machine(f.save("tempory_user_mech"), {{"box", 0}});
  f.cam->send(msg::Load, std::string("tempory_user_mech"));
  f.frames(10);
  EXPECT_EQ(f.root_blocks(), std::vector<std::string>{"box"});
  EXPECT_FALSE(fs::exists(f.save("tempory_user_mech")));
  // Hides the notice first, so the last check passes only if the second load shows it again, which
  // means the file is really gone.
  f.path(f.gui, "mes")->set_active(false);
  f.cam->send(msg::Load, std::string("tempory_user_mech"));
  f.frames(10);
  EXPECT_TRUE(f.shown("mes"));
}

TEST(EditorLoading, OneFramePerBlockPosesAndParents) {
  EditorFixture f("frames");
  f.settings().set_int("delete", 1);
  f.settings().set_int("first_load", 1);
  fs::create_directories(f.save("x").parent_path());
  f.write_machine(f.save("temp"), {{"box", 0}, {"box", 0}, {"box", 0}, {"box", 0}, {"box", 0}});
  f.build(false);
  // 11 frames at 1/60 s are about 0.18 s, just short of the 0.2 s wait, so no block may exist yet.
  f.frames(11);  // the palette waits 0.2 s before the first load
  EXPECT_EQ(f.root_blocks().size(), 0u);
  int frames = 0;
  // The cap of 100 frames ends the loop if the blocks never arrive; the pose checks below then
  // fail or have no child to read.
  while (f.root_blocks().size() < 5 && frames < 100) {
    f.frames(1);
    ++frames;
  }
  EXPECT_GE(frames, 5) << "one wait per block";
  // Children 0 and 1 are the anchors, so child 2 is the first block. write_machine() gives block i
  // an x of i + 2: block 0 sits at 2 and block 4, which is child 6, at 6.
  EXPECT_EQ(f.root->child(2)->position().x, 2.0f);
  EXPECT_EQ(f.root->child(6)->position().x, 6.0f);
}

TEST(EditorLoading, SilverBlocksWaitForTheSilverSet) {
  EditorFixture f("silver");
  f.settings().set_int("delete", 1);
  f.settings().set_int("first_load", 1);
  fs::create_directories(f.save("x").parent_path());
  // Only the plate is silver. The free box comes first in the file, so an empty root below shows
  // that the whole machine is held back and not just the silver block.
  f.write_machine(f.save("shiny"), {{"box", 0}, {"plate", 0}});
  f.build();
  f.frames(kStartFrames);
  f.cam->send(msg::Load, std::string("shiny"));
  f.frames(10);
  EXPECT_TRUE(f.shown("constructor/no_silver_skin"));
  EXPECT_EQ(f.editor->state, "no_silver_skin");
  // The name is kept while the question is open, so the load can be taken up later; cancelling
  // must empty it.
  EXPECT_EQ(f.editor->shop_part()->temp_load_mech_with_silver, "shiny");
  EXPECT_TRUE(f.root_blocks().empty());
  f.cam->send(msg::CancelSilverLoad);
  EXPECT_EQ(f.editor->state, "constructor");
  EXPECT_TRUE(f.editor->shop_part()->temp_load_mech_with_silver.empty());
}

TEST(EditorLoading, ForeignBlockFlagAndBlockIds) {
  EditorFixture f("foreign");
  f.settings().set_int("delete", 1);
  f.settings().set_int("first_load", 1);
  f.build();
  f.frames(kStartFrames);
  const std::string me = f.services->device_id();
  // One id for two blocks: the first block gets "someone-else" and the second keeps a null id in
  // the file.
  f.write_machine(f.save("theirs"), {{"box", 0}, {"box", 0}}, {"someone-else"});
  f.cam->send(msg::Load, std::string("theirs"));
  f.frames(10);
  EXPECT_TRUE(f.editor->can_build_ban);
  // Child 3 is the second block, after the two anchors and the first block.
  auto* second = f.root->child(3)->get<menu_image>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->block_id, "0000000000") << "a null id becomes ten zeros";

  f.write_machine(f.save("mine"), {{"box", 0}}, {me});
  f.cam->send(msg::Load, std::string("mine"));
  f.frames(10);
  EXPECT_FALSE(f.editor->can_build_ban) << "a machine of this device clears the flag";

  // A record without an identifier array names no device: its blocks are foreign.
  auto record = nrbf::read_machine_file(f.save("mine"));
  ASSERT_TRUE(record);
  nrbf::machine m = std::move(record.value());
  // This drops the whole array, unlike the null entry tested above. The load before it cleared the
  // flag, so a true flag at the end can only come from this record.
  m.block_id.reset();
  ASSERT_TRUE(nrbf::write_machine_file(f.save("no_ids"), m).ok());
  f.cam->send(msg::Load, std::string("no_ids"));
  f.frames(10);
  ASSERT_EQ(f.root_blocks(), std::vector<std::string>{"box"});
  EXPECT_TRUE(f.editor->can_build_ban);
}

TEST(EditorLoading, CustomButtonsComeBackFromTheRecord) {
  EditorFixture f("buttons");
  f.settings().set_int("delete", 1);
  f.settings().set_int("first_load", 1);
  fs::create_directories(f.save("x").parent_path());
  // Two buttons are written with icon numbers 0 and 1, so the second one comes back with ico_index
  // 1. The names given on loading count from 1.
  f.write_machine(f.save("temp"), {{"wheel", 0}}, {}, 2);
  f.build(false);
  f.frames(kStartFrames);
  SceneObject* controls = f.gui->find("controls");
  ASSERT_EQ(controls->child_count(), 2u);
  EXPECT_EQ(controls->child(0)->name, "cbutton1");
  EXPECT_EQ(controls->child(1)->name, "cbutton2");
  auto* cb = controls->child(1)->get<custom_button_component>();
  EXPECT_EQ(cb->objs_indexis, std::vector<int>{5});
  EXPECT_EQ(cb->directs, std::vector<int>{1});
  EXPECT_EQ(cb->ico_index, 1);
}
