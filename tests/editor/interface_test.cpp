// The shipped interface reaches the editor's painting, money, menu and link operations: its
// buttons, sliders and pictures call them by the names the editor answers.
#include "tests/support/shipped_game.h"
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game.h"
#include "editor/constructor.h"
#include "editor/library.h"
#include "editor/menus.h"
#include "editor/painter.h"
#include "editor/shop.h"
#include "editor/ui_bridge.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/services/services.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "editor/interface_paths.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

GameOptions quiet_options() {
  GameOptions o;
  o.headless = true;
  o.in_memory_settings = true;
  return o;
}

struct ShippedEditor : test_support::ShippedGame {
  explicit ShippedEditor(const std::string& name) : ShippedGame("ui-" + name, quiet_options()) {
    game->services().launch = false;  // links and shares are recorded, not opened
  }
  // A tap at a point of a picture, in its units from its bottom-left corner.
  void tap_in(const std::string& path, Vec2 at) {
    auto* r = gui->find(path)->get<ui::UiRect>();
    ASSERT_NE(r, nullptr);
    const auto box = r->rect();
    const Vec2 scale = box.size / r->size();
    game->input().tap(box.min + at * scale);
    game->frames(2);
  }
};

}  // namespace

TEST(EditorInterface, ShippedWidgetsCallTheEditorsOperations) {
  ShippedEditor s("wiring");
  ASSERT_NE(s.editor, nullptr);
  s.game->frames(30);
  ASSERT_TRUE(s.press("help_q/no"));
  ASSERT_TRUE(s.press("wats_new/ok"));
  s.game->frames(120);
  ASSERT_EQ(s.editor->state, "constructor");

  // Painting: a preset, the darkness slider, the palette picture.
  ASSERT_TRUE(s.press(ui_path::PaintButton));
  EXPECT_EQ(s.editor->state, "color_paint");
  EXPECT_EQ(s.editor->painter_part()->color_p, (Color{0, 1, 0, 1})) << "the sliders start at the starting colour";
  ASSERT_TRUE(s.press("color_paint/color_buttons/c6"));
  const Color preset = image_color(s.gui->find("color_paint/color_buttons/c6/color"));
  EXPECT_EQ(s.editor->painter_part()->color_p, preset);
  s.gui->find("color_paint/palette/a")->get<ui::Slider>()->set_value(0.5f);
  s.game->frames(1);
  EXPECT_NEAR(s.editor->painter_part()->color_p.r, preset.r - 0.5f, 1e-3);
  EXPECT_NEAR(s.editor->painter_part()->color_p.b, preset.b - 0.5f, 1e-3);
  // The top-left corner of the palette is white.
  s.tap_in("color_paint/palette/pal", Vec2(6, 194));
  EXPECT_GT(s.editor->painter_part()->color_p.r, 0.9f);
  EXPECT_GT(s.editor->painter_part()->color_p.g, 0.9f);
  EXPECT_GT(s.editor->painter_part()->color_p.b, 0.9f);
  ASSERT_TRUE(s.press("color_paint/close"));

  // The money display opens the offers.
  ASSERT_TRUE(s.press(ui_path::MoneyCounter));
  EXPECT_EQ(s.editor->state, "shop");
  ASSERT_TRUE(s.press("constructor/shop/close"));

  // The menu's share, and its links; the rating question's answer rates the game.
  ASSERT_TRUE(s.press(ui_path::MenuButton));
  ASSERT_TRUE(s.press("menu_window/share"));
  ASSERT_TRUE(s.press("share_menu/share"));
  s.game->frames(2);
  EXPECT_TRUE(fs::exists(s.data / "shared" / "gearyard-share.jpg"));
  ASSERT_TRUE(s.press("share_menu/close"));
  for (const char* p : {"menu_window/rate", "menu_window/mail", "menu_window/rules"}) ASSERT_TRUE(s.press(p));
  ASSERT_EQ(s.game->services().opened.size(), 4u);  // the shared picture, then the three links
  EXPECT_EQ(s.game->services().opened[1], s.editor->menus_part()->store_url);
  EXPECT_NE(s.game->services().opened[2].find(s.editor->menus_part()->support_mail), std::string::npos);
  EXPECT_EQ(s.game->services().opened[3], s.editor->menus_part()->rules_url);
  s.gui->find("constructor/rate_q")->set_active(true);
  ASSERT_TRUE(s.press("constructor/rate_q/yes"));
  EXPECT_EQ(s.game->services().opened.back(), s.editor->menus_part()->store_url);
  EXPECT_FALSE(s.gui->find("constructor/rate_q")->active_self());
}
