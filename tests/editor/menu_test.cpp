// Menus, help, the camera target, the palette and the states operations accept.
#include <gtest/gtest.h>

#include "platform/image/image.h"
#include "platform/storage/files.h"
#include "play_fixture.h"
#include "recorder.h"
#include "editor/messages.h"

using namespace gy;
using namespace gy::test;

TEST(EditorMenus, OperationsOutsideTheirStatesDoNothing) {
  PlayFixture f("states");
  f.start();
  // Each row: an operation sent in a state that does not accept it leaves the state alone.
  const std::pair<const char*, const char*> rows[] = {
      {"menu", "OpemMenu"},        {"constructor", "CloseMenu"}, {"constructor", "Save"},
      {"constructor", "Load"},     {"menu", "destr"},            {"constructor", "RenoveQ"},
      {"menu", "OpenColorPaint"},  {"constructor", "CloseColorPaint"}, {"menu", "RecenterCamera"},
      {"constructor", "OpenUsersMechs"}, {"constructor", "CloseUserMecs"}, {"menu", "OpenShop"},
      {"constructor", "TrueBayItem"}, {"constructor", "CanselNoMoney"}, {"constructor", "SendMech"},
      {"menu", "OpenObjHelp"},
  };
  for (auto& [state, op] : rows) {
    f.editor->state = state;
    f.cam->send(op);
    EXPECT_EQ(f.editor->state, state) << op << " in " << state;
  }
  f.editor->state = "constructor";
  f.cam->send(msg::AddMoney, 5);  // play only
  f.cam->send(msg::TurnPreview);       // without a preview
  EXPECT_EQ(f.editor->state, "constructor");
}

TEST(EditorMenus, MenuHelpShareAndLinks) {
  PlayFixture f("menus");
  f.start();
  f.editor->GetText();
  f.cam->send(msg::OpenMenu);
  EXPECT_EQ(f.editor->state, "menu");
  EXPECT_TRUE(f.shown("menu_window"));
  f.cam->send(msg::OpenSettings);
  EXPECT_EQ(f.editor->state, "graphics");
  EXPECT_TRUE(f.shown("constructor/graphics"));
  EXPECT_FALSE(f.shown("menu_window"));
  f.cam->send(msg::CloseSettings);
  EXPECT_EQ(f.editor->state, "constructor");
  EXPECT_FALSE(f.shown("constructor/graphics"));

  // The description of the selected block, before and after its preview stands on an anchor.
  f.cam->send(msg::SelectBlock, int(kPlank));
  f.cam->send(msg::OpenBlockHelp);
  EXPECT_EQ(f.editor->state, "obj_help");
  EXPECT_EQ(get_text(f.gui->find("constructor/obj_help/Text")), "A long plank.");
  f.cam->send(msg::CloseBlockHelp);
  f.tap(PlayFixture::anchor(f.root, {1, 0, 0})->position());
  f.cam->send(msg::OpenBlockHelp);
  EXPECT_EQ(f.editor->state, "obj_help");
  EXPECT_EQ(get_text(f.gui->find("constructor/obj_help/Text")), "A long plank.");
  f.cam->send(msg::CloseBlockHelp);
  EXPECT_EQ(f.editor->state, "constructor");

  // Sharing: a picture of the scene and the caption go to the desktop's share form.
  f.cam->send(msg::OpenShareMenu);
  EXPECT_TRUE(f.shown("share_menu"));
  f.cam->send(msg::SharePicture);
  f.frames(2);
  const fs::path shared = f.data_dir / "shared" / "gearyard-share.jpg";
  const ImageResult pic = read_jpeg(shared);
  ASSERT_TRUE(pic.ok()) << pic.error;
  EXPECT_EQ(pic.image.w, f.renderer.width());
  EXPECT_EQ(*read_text_file(f.data_dir / "shared" / "gearyard-share.txt"),
            "Share a picture\n" + f.editor->menus_part()->store_url + "\n");
  EXPECT_TRUE(f.gui->active_self());
  f.cam->send(msg::CloseShareMenu);
  EXPECT_FALSE(f.shown("share_menu"));

  // Links leave through the desktop, with the configured addresses.
  f.services->opened.clear();
  f.cam->send(msg::RateGame);
  f.cam->send(msg::OpenSupportMail);
  f.cam->send(msg::OpenRules);
  ASSERT_EQ(f.services->opened.size(), 3u);
  EXPECT_EQ(f.services->opened[0], f.editor->menus_part()->store_url);
  EXPECT_NE(f.services->opened[1].find(f.editor->menus_part()->support_mail), std::string::npos);
  EXPECT_EQ(f.services->opened[2], f.editor->menus_part()->rules_url);
  f.cam->send(msg::QuitGame);
  EXPECT_TRUE(f.services->quit_requested());
}

TEST(EditorMenus, CameraTargetRoundTripAndPick) {
  PlayFixture f("recenter");
  auto* rig = f.scene.create("rig");
  rig->tag = "orbit_cam";
  auto* orbit = rig->add<Recorder>();
  f.start();
  f.frames(10);  // the texts arrive 0.1 s after creation
  SceneObject* box = f.place(kBox, PlayFixture::anchor(f.root, {1, 0, 0}));
  ASSERT_NE(box, nullptr);
  for (const char* from : {"constructor", "color_paint"}) {
    SCOPED_TRACE(from);
    if (std::string(from) == "color_paint") f.cam->send(msg::OpenPainting);
    f.cam->send(msg::RecentreCamera);
    EXPECT_EQ(f.editor->state, "recenter");
    EXPECT_TRUE(f.shown("recenter_help"));
    EXPECT_FALSE(f.shown("constructor"));
    EXPECT_EQ(get_text(f.gui->find("recenter/Text")), "Back");
    // A tap on an anchor of the box targets the box.
    orbit->got.clear();
    f.tap(PlayFixture::anchor(box, {0, 1, 0})->position());
    ASSERT_EQ(orbit->count("NewTarget"), 1);
    EXPECT_EQ(orbit->got[0].second.as_object(), box);
    f.cam->send(msg::RecentreCamera);
    EXPECT_EQ(f.editor->state, from);
    EXPECT_FALSE(f.shown("recenter_help"));
    EXPECT_EQ(get_text(f.gui->find("recenter/Text")), "Zoom");
    EXPECT_EQ(f.shown("constructor"), std::string(from) == "constructor");
    EXPECT_EQ(f.shown("color_paint"), std::string(from) == "color_paint");
  }
}

TEST(EditorPaint, PaletteSamplingDarknessAndTheLamp) {
  PlayFixture f("palette");
  f.start();
  SceneObject* lamp = f.place(kLamp, PlayFixture::anchor(f.root, {0, 0, -1}));
  ASSERT_NE(lamp, nullptr);
  f.cam->send(msg::OpenPainting);
  f.cam->send(msg::OpenPalette);
  EXPECT_TRUE(f.shown("color_paint/palette"));
  EXPECT_FALSE(f.shown("color_paint/color_buttons"));
  f.frames(1);

  // The palette picture is 200 x 200 units at (900, 300); pointing 50 units right and 150 up
  // samples grid cell (25, 75) of the 100 x 100 grid.
  auto pic = f.ui.sprites().find(f.editor->painter_part()->text_palette);
  ASSERT_NE(pic, nullptr);
  f.tap(Vec2(950, 450));  // the picture's press calls PickColor
  const int step = pic->width / 100;
  const uint8_t* px = pic->rgba.data() + (static_cast<size_t>(pic->height - 1 - 75 * step) * pic->width + 25 * step) * 4;
  const Color expected{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
  EXPECT_EQ(f.editor->painter_part()->color_p, expected);
  EXPECT_FLOAT_EQ(*slider_value(f.gui->find("color_paint/palette/r")), expected.r);
  EXPECT_EQ(image_color(f.gui->find("color_paint/palette/col")), expected);

  // The darkness slider takes the same amount off red, green and blue, and it stays.
  SceneObject* dark = f.gui->find("color_paint/palette/a");
  set_slider_value(dark, 0.75f);
  f.cam->send(msg::Darken);
  f.frames(2);
  const Color darker = f.editor->painter_part()->color_p;
  EXPECT_NEAR(darker.r, std::max(0.0f, expected.r - 0.25f), 1e-5);
  EXPECT_NEAR(darker.g, std::max(0.0f, expected.g - 0.25f), 1e-5);
  set_slider_value(dark, 0.9f);  // raising it again does nothing
  f.cam->send(msg::Darken);
  EXPECT_EQ(f.editor->painter_part()->color_p, darker);

  // The lamp: glass tinted and its light in the paint colour.
  f.tap(lamp->position());
  SceneObject* glass = lamp->find("owheel");
  EXPECT_EQ(glass->get<MeshRenderer>()->shared_material()->get_tint_color(), f.editor->painter_part()->color_p);
  EXPECT_EQ(glass->get<Light>()->color, f.editor->painter_part()->color_p);
  EXPECT_EQ(lamp->get<MeshRenderer>()->shared_material()->main_color(), f.editor->painter_part()->color_p);
  f.cam->send(msg::ClosePalette);
  EXPECT_TRUE(f.shown("color_paint/color_buttons"));
}
