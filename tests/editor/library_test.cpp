// Painting, saving, the load list, loading back after a restart and deleting, as a player does.
#include <gtest/gtest.h>

#include <fstream>

#include "editor/render_paint.h"
#include "platform/image/image.h"
#include "platform/ui/sprites.h"
#include "play_fixture.h"
#include "recorder.h"
#include "editor/messages.h"

using namespace gy;
using namespace gy::test;

namespace {

struct Kept {
  std::string name;
  Vec3 position;
  Quat rotation;
  Color colour;
  std::string block_id;
};

std::vector<Kept> keep(PlayFixture& f) {
  std::vector<Kept> out;
  for (SceneObject* o : scene_index(*f.root)) {
    if (o->name == "joint") continue;
    Kept k{o->name, o->position(), o->rotation(), {}, {}};
    if (auto* r = o->get<MeshRenderer>()) k.colour = r->shared_material()->visible_color();
    if (auto* mi = o->get<menu_image>()) k.block_id = mi->block_id;
    out.push_back(k);
  }
  return out;
}

const MaterialPtr& material(SceneObject* o) { return o->get<MeshRenderer>()->shared_material(); }

// Opens the menu and the save dialog, types the name and ends the input.
void save_as(PlayFixture& f, const std::string& name) {
  f.cam->send(msg::OpenMenu);
  f.cam->send(msg::OpenSave, false);
  ASSERT_EQ(f.editor->state, "save");
  ASSERT_TRUE(f.shown("save_gui"));
  set_input_text(f.gui->find("save_gui/Panel/name"), name);
  f.cam->send(msg::SaveNameEntered);
  f.frames(2);
  EXPECT_EQ(f.editor->state, "constructor");
}

// The load list's entries by name.
std::vector<SceneObject*> open_load_list(PlayFixture& f) {
  f.cam->send(msg::OpenMenu);
  f.cam->send(msg::OpenLoadList);
  std::vector<SceneObject*> out;
  if (SceneObject* list = f.gui->find("load_gui/scroll/buttons"))
    for (auto& c : list->children())
      if (!c->removal_pending()) out.push_back(c.get());
  return out;
}

}  // namespace

TEST(EditorLibrary, PaintSaveRestartLoadBackAndDelete) {
  const fs::path data = fresh_dir("library");
  std::vector<Kept> before;
  {
    PlayFixture f("library1", data);
    f.start();
    SceneObject* a = f.place(kBox, PlayFixture::anchor(f.root, {1, 0, 0}));
    SceneObject* b = f.place(kBox, PlayFixture::anchor(f.root, {-1, 0, 0}));
    SceneObject* w = f.place(kWheel, PlayFixture::anchor(f.root, {0, 0, -1}));
    ASSERT_TRUE(a && b && w);

    // Paint the two boxes red with taps: they share one material.
    f.cam->send(msg::OpenPainting);
    ASSERT_EQ(f.editor->state, "color_paint");
    f.cam->send(msg::PresetColour, std::string("red"));
    f.frames(1);
    f.tap(a->position());
    f.tap(b->position());
    EXPECT_EQ(material(a)->main_color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(material(a), material(b)) << "one material for one colour";
    EXPECT_NE(material(a), material(f.root));
    // The wheel through its moving part: mount, moving part and trim alike, blue.
    f.cam->send(msg::PresetColour, f.gui->find("color_paint/color_buttons/blue"));
    f.frames(1);
    f.click(w->find("owheel")->position());
    for (SceneObject* part : {w, w->find("owheel"), w->find("Cube")})
      EXPECT_EQ(material(part)->main_color(), (Color{0, 0, 1, 1})) << part->name;
    EXPECT_EQ(material(w), material(w->find("Cube")));
    f.cam->send(msg::ClosePainting);

    SceneObject* on_wheel = f.place(kBox, PlayFixture::anchor(w->find("owheel"), {0, 0.7f, 0}), 1);
    ASSERT_NE(on_wheel, nullptr);
    EXPECT_EQ(on_wheel->parent(), w->find("owheel")) << "a block on a moving part belongs to the moving part";

    before = keep(f);
    save_as(f, "racer");
    EXPECT_TRUE(fs::exists(f.save("racer")));
    const ImageResult pic = read_jpeg(data / "saves1" / "racer.jpg");
    ASSERT_TRUE(pic.ok()) << pic.error;
    EXPECT_EQ(pic.image.w, 500);
    EXPECT_EQ(pic.image.h, 300);
    EXPECT_TRUE(f.shown("constructor"));
    EXPECT_TRUE(f.gui->active_self()) << "the interface is back after the picture";
  }

  // A new start on the same data folder: the working copy is empty; load the saved machine.
  PlayFixture f("library2", data);
  f.start(false);
  EXPECT_TRUE(f.root_blocks().empty());
  std::vector<SceneObject*> entries = open_load_list(f);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(f.editor->state, "load");
  EXPECT_EQ(get_text(entries[0]->find("Text")), "racer");
  auto shown = picture_of(entries[0]->find("Image"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 500);
  entries[0]->get<load_button>()->SendLoad();
  f.frames(30);
  EXPECT_EQ(f.editor->state, "constructor");
  EXPECT_FALSE(f.shown("load_gui"));

  const std::vector<Kept> after = keep(f);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(before[i].name + " at " + std::to_string(i));
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_NEAR(glm::length(after[i].position - before[i].position), 0, 1e-4);
    EXPECT_LT(angle_between(after[i].rotation, before[i].rotation), 0.01f);
    EXPECT_EQ(after[i].colour, before[i].colour);
    EXPECT_EQ(after[i].block_id, before[i].block_id);
  }
  SceneObject* a = f.root_child("box");
  SceneObject* b = nullptr;
  for (auto& c : f.root->children())
    if (c->name == "box" && c.get() != a) b = c.get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(material(a), material(b)) << "loading shares plain materials of one colour";

  // Delete it from the list: both files go, and the list is empty next time.
  f.cam->send(msg::CancelLoad);
  EXPECT_EQ(f.editor->state, "menu");
  f.cam->send(msg::CloseMenu);
  entries = open_load_list(f);
  ASSERT_EQ(entries.size(), 1u);
  entries[0]->get<load_button>()->SendRemove();
  f.frames(1);
  EXPECT_FALSE(fs::exists(f.save("racer")));
  EXPECT_FALSE(fs::exists(data / "saves1" / "racer.jpg"));
  f.cam->send(msg::CancelLoad);
  f.cam->send(msg::CloseMenu);
  EXPECT_TRUE(open_load_list(f).empty());
  EXPECT_EQ(f.editor->state, "mes");
  EXPECT_TRUE(f.shown("mes"));
}

TEST(EditorLibrary, NamesListingAndReplacing) {
  PlayFixture f("names");
  f.start();
  f.place(kBox, PlayFixture::anchor(f.root, {1, 0, 0}));

  // An empty name is "def" and a number; a name with separators is cleaned, never a way out.
  save_as(f, "");
  ASSERT_EQ(f.editor->library_part()->car_name.rfind("def", 0), 0u);
  const int n = std::stoi(f.editor->library_part()->car_name.substr(3));
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 9998);
  EXPECT_TRUE(fs::exists(f.save(f.editor->library_part()->car_name)));
  save_as(f, "../../escape");
  EXPECT_EQ(f.editor->library_part()->car_name, "escape");
  EXPECT_TRUE(fs::exists(f.save("escape")));
  EXPECT_FALSE(fs::exists(f.data_dir.parent_path() / "escape.rgm"));

  // Saving under an existing name replaces the machine and its picture.
  f.place(kBox, PlayFixture::anchor(f.root, {-1, 0, 0}));
  save_as(f, "escape");
  auto read = nrbf::read_machine_file(f.save("escape"));
  ASSERT_TRUE(read.ok());
  int boxes = 0;
  for (auto& name : *read->object_tupe) boxes += name && *name == "box";
  EXPECT_EQ(boxes, 2);

  // The list: no working copy, no other files, pictures in place, a broken picture left empty.
  const fs::path saves = f.data_dir / "saves1";
  std::ofstream(saves / "notes.txt") << "x";
  std::ofstream(saves / "temp.rgm", std::ios::binary) << "working copy";
  std::ofstream(saves / "broken.rgm", std::ios::binary) << "x";
  std::ofstream(saves / "broken.jpg", std::ios::binary) << "not a picture";
  std::vector<std::string> names;
  for (SceneObject* e : open_load_list(f)) {
    names.push_back(get_text(e->find("Text")));
    EXPECT_EQ(picture_of(e->find("Image")) != nullptr, names.back() != "broken") << names.back();
    EXPECT_EQ(e->get<load_button>()->target_file, names.back());
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "broken");
  EXPECT_EQ(names[1].rfind("def", 0), 0u);
  EXPECT_EQ(names[2], "escape");
  f.cam->send(msg::CancelLoad);
  f.cam->send(msg::CloseMenu);

  // A broken file loads as an empty machine with the notice.
  f.cam->send(msg::Load, std::string("broken"));
  f.frames(5);
  EXPECT_TRUE(f.shown("mech_load_error"));
  EXPECT_TRUE(f.root_blocks().empty());
}

TEST(EditorLibrary, AMachineNamedLikeTheWorkingCopyIsSavedBesideItWithANotice) {
  PlayFixture f("temp-name");
  f.start();
  f.place(kBox, PlayFixture::anchor(f.root, {1, 0, 0}));
  save_as(f, "temp");
  EXPECT_EQ(f.editor->library_part()->car_name, "temp 1");
  EXPECT_TRUE(fs::exists(f.save("temp 1")));
  EXPECT_TRUE(f.shown("save_renamed"));
  const std::string notice = get_text(f.gui->find("save_renamed/message"));
  EXPECT_NE(notice.find("\"temp 1\""), std::string::npos) << notice;
  f.frames(5 * 60 + 10);
  EXPECT_FALSE(f.shown("save_renamed")) << "the notice goes by itself";

  // Another one takes the next free name; neither replaces the other, and both are listed.
  f.place(kBox, PlayFixture::anchor(f.root, {-1, 0, 0}));
  save_as(f, "temp");
  EXPECT_EQ(f.editor->library_part()->car_name, "temp 2");
  const auto first = nrbf::read_machine_file(f.save("temp 1"));
  const auto second = nrbf::read_machine_file(f.save("temp 2"));
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_LT(first->obj_count, second->obj_count);
  std::vector<std::string> names;
  for (SceneObject* e : open_load_list(f)) names.push_back(get_text(e->find("Text")));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"temp 1", "temp 2"}));
  f.cam->send(msg::CancelLoad);
  f.cam->send(msg::CloseMenu);

  // Any other name saves as typed, without the notice.
  save_as(f, "temp 9");
  EXPECT_EQ(f.editor->library_part()->car_name, "temp 9");
  EXPECT_FALSE(f.shown("save_renamed"));
}

TEST(EditorLibrary, HostileNamesNeverLeaveTheSavesFolder) {
  PlayFixture f("hostile");
  f.start();
  const fs::path outside = f.data_dir / "precious.rgm";
  std::ofstream(outside) << "keep me";
  f.cam->send(msg::DeleteMachine, std::string("../precious"));
  EXPECT_TRUE(fs::exists(outside));
  f.cam->send(msg::Load, std::string("../precious"));
  f.frames(3);
  EXPECT_TRUE(f.shown("mes"));
  EXPECT_TRUE(fs::exists(outside));
  // A save under a name the dialog never made is refused.
  f.editor->library_part()->car_name = "../precious";
  f.cam->send(msg::SaveMachine);
  EXPECT_EQ(*read_text_file(outside), "keep me");
}

TEST(EditorLibrary, PublishingSendsTheSavedMachineOnce) {
  PlayFixture f("publish");
  auto* online = f.scene.create("online");
  online->tag = "firebase";
  auto* rec = online->add<Recorder>();
  f.start();
  // Too few parts: the root and one box (anchors, moving parts and bodies do not count).
  f.place(kBox, PlayFixture::anchor(f.root, {1, 0, 0}));
  f.cam->send(msg::OpenMenu);
  f.cam->send(msg::Publish);
  EXPECT_EQ(rec->count("CheckBanList"), 1);
  f.cam->send(msg::PublishAllowed, true);
  EXPECT_EQ(f.editor->state, "ban_20");
  f.cam->send(msg::CloseTooSmall);

  // Nineteen parts with the root are too few, twenty are enough.
  auto add_box = [&](int i) { f.scene.spawn(*f.catalogue[kBox], Vec3(0, 10.0f + 2 * i, 0), identity_quat(), f.root); };
  for (int i = 0; i < 17; ++i) add_box(i);
  f.cam->send(msg::OpenMenu);
  f.cam->send(msg::PublishAllowed, true);
  EXPECT_EQ(f.editor->state, "ban_20");
  f.cam->send(msg::CloseTooSmall);
  add_box(17);
  f.cam->send(msg::OpenMenu);
  f.cam->send(msg::PublishAllowed, true);
  ASSERT_EQ(f.editor->state, "send_q");
  f.settings().set_int("money", 150);
  f.cam->send(msg::ShowMoney);
  f.cam->send(msg::PayToPublish);
  EXPECT_EQ(f.settings().get_int("money"), 50);
  EXPECT_EQ(f.editor->state, "input_constructor_name");
  EXPECT_EQ(rec->count("FocusInput"), 1);
  f.cam->send(msg::SendMachine);
  EXPECT_EQ(f.editor->state, "save");
  EXPECT_EQ(rec->count("SetSenderName"), 1);
  EXPECT_EQ(rec->count("SetMech"), 0) << "not before the file is written";
  set_input_text(f.gui->find("save_gui/Panel/name"), "shared one");
  f.cam->send(msg::SaveNameEntered);
  f.cam->send(msg::SaveNameEntered);  // the field's end of input and the button: one save
  f.frames(3);
  EXPECT_EQ(rec->count("SetMech"), 1);
  EXPECT_EQ(rec->got.back().second.as_string(), "shared one");
  EXPECT_TRUE(fs::exists(f.save("shared one")));
}
