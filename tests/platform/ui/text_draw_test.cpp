// Text layout with Latin, Cyrillic and Chinese glyphs, and what the interface lists for drawing.
#include <algorithm>

#include "platform/ui/utf8.h"
#include "ui_fixture.h"

namespace gy::ui::test {
namespace {

// Checks font layout on its own, then the draw list that the interface builds from scene objects.
// The font tests compare line widths, line counts and missing-glyph counts with figures worked out
// from a 20 px em. The fixture tests set up widgets under gui, call ui.build_draw_list() and use
// items_of to pick out what one object contributed. Widget sizes are given in canvas units but
// draw items are checked in pixels, so the canvas scale enters the expected numbers. The icon test
// looks at the rendered pixels directly.
TEST(Fonts, CyrillicAndChineseTextsHaveGlyphsAndWidths) {
  FontLibrary fonts;
  ASSERT_TRUE(fonts.ok()) << fonts.error();
  ASSERT_EQ(fonts.face_count(), 2);
  struct Row {
    const char* text;
    float min_width, max_width;  // at 20 px per em
  };
  // A Chinese character advances a full em, so the four in the third row take 4 * 20 = 80 px,
  // hence the tight 79 to 81. Letters vary in width and get loose bounds.
  for (Row r : {Row{"Play", 30, 60}, Row{"Играть", 50, 90}, Row{"开始游戏", 79, 81}, Row{"Танк 坦克 tank", 100, 160}}) {
    SCOPED_TRACE(r.text);
    const TextLayout lay = fonts.layout(r.text, 20);
    EXPECT_EQ(lay.missing, 0) << "every character found in some font";
    EXPECT_GT(lay.size.x, r.min_width);
    EXPECT_LT(lay.size.x, r.max_width);
    EXPECT_FLOAT_EQ(fonts.measure(r.text, 20), lay.size.x);
    for (auto& g : lay.glyphs) EXPECT_GT(fonts.glyph(g.face, g.glyph, 20).size.x, 0);
  }
  // Chinese comes from the second font, Cyrillic from the first.
  EXPECT_EQ(fonts.shape(U'坦', 20).face, 1);
  EXPECT_EQ(fonts.shape(U'Ж', 20).face, 0);
  EXPECT_EQ(fonts.layout("a\xCD\xB8", 20).missing, 1) << "U+0378 is in no font";
  // E2 opens a three-byte sequence that x breaks off: it becomes one U+FFFD and x survives. C0 80,
  // an overlong zero, becomes one U+FFFD, not two.
  EXPECT_EQ(decode_utf8("\xE2x\xC0\x80"), std::u32string(U"\uFFFDx\uFFFD")) << "broken and overlong bytes";
}

TEST(Fonts, LinesBreakBetweenWordsAndBetweenChineseCharacters) {
  FontLibrary fonts;
  const float word = fonts.measure("один", 20);
  const TextLayout words = fonts.layout("один два три", 20, word * 1.2f);
  EXPECT_EQ(words.line_widths.size(), 3u);
  EXPECT_FLOAT_EQ(words.line_widths[0], word) << "the space at the break is not counted";
  // Three characters take 60 px and fit in 61; a fourth would need 80. Six characters therefore
  // fill two lines.
  const TextLayout chinese = fonts.layout("坦克大战游戏", 20, 61);
  EXPECT_EQ(chinese.line_widths.size(), 2u) << "three characters a line";
  EXPECT_EQ(words.split_words, 0);
  EXPECT_EQ(chinese.split_words, 0) << "Chinese breaks between any two characters";
  // A word wider than the line has to be split, and the layout says so.
  const TextLayout split = fonts.layout("Написать", 20, fonts.measure("Написать", 20) * 0.8f);
  EXPECT_EQ(split.line_widths.size(), 2u);
  EXPECT_EQ(split.split_words, 1);
  // The newline at the end opens a third, empty line, which is counted too.
  EXPECT_EQ(fonts.layout("a\nb\n", 20).line_widths.size(), 3u);
  EXPECT_EQ(fonts.layout("", 20).glyphs.size(), 0u);
  FontLibrary none({"/nonexistent.ttf"});
  EXPECT_FALSE(none.ok());
  EXPECT_NE(none.error().find("cannot read font"), std::string::npos);
  // A library that failed to load can still be asked for a layout and gives an empty one.
  EXPECT_EQ(none.layout("text", 20).glyphs.size(), 0u);
}

// Keeps the list's order, which the shadow check below relies on. The pointers lead into the list,
// so they are good only while it lives unchanged.
std::vector<const DrawItem*> items_of(const DrawList& list, const SceneObject* o) {
  std::vector<const DrawItem*> out;
  for (auto& it : list)
    if (it.owner == o) out.push_back(&it);
  return out;
}

// A best-fit label on a narrow button shrinks its text until each word stays on one line, where
// wrapping alone would split the word over two.
TEST_F(UiFixture, ABestFitLabelShrinksRatherThanSplitAWord) {
  input.set_screen_size({1280, 720});
  for (bool fit : {false, true}) {
    SceneObject* label = rect(fit ? "fit" : "wrap", gui, {0.5f, 0.5f}, {0, 0}, {70, 48});
    auto* t = label->add<Text>();
    t->text = "Написать";
    t->font_size = 18;
    t->min_font_size = 9;
    t->best_fit = fit;
    // How far apart the glyphs' tops are: within a line a few pixels, across two a line's height.
    float low = 1e9f, high = -1e9f;
    const auto glyphs = items_of(ui.build_draw_list(), label);
    // Without glyphs, high - low would stay at -2e9 and the best-fit check below would pass on
    // nothing.
    ASSERT_FALSE(glyphs.empty());
    for (const DrawItem* it : glyphs) {
      low = std::min(low, it->rect.min.y);
      high = std::max(high, it->rect.min.y);
    }
    if (fit) EXPECT_LT(high - low, 8) << "one line";
    else EXPECT_GT(high - low, 14) << "without best fit the word is split";
    label->set_active(false);
  }
}

TEST_F(UiFixture, TheDrawListShowsWhatIsActiveAsItIsConfigured) {
  input.set_screen_size({1920, 1080});  // a canvas scale of 1.5
  SceneObject* window = panel("window", gui, {0.5f, 0.5f}, {0, 0}, {400, 300});
  auto* wimg = window->get<Image>();
  wimg->sprite = "rounded";
  wimg->corner_radius = 16;
  wimg->shadow = 10;
  SceneObject* gauge = panel("ind", window, {0.5f, 0.5f}, {0, 0}, {200, 20});
  auto* g = gauge->get<Image>();
  g->fill_method = "horizontal";
  g->fill_amount = 0.25f;
  g->corner_radius = 4;  // a plain rectangle with rounded corners
  SceneObject* label = rect("Text", window, {0.5f, 0.5f}, {0, 50}, {300, 60});
  auto* t = label->add<Text>();
  t->text = "Сохранить 保存";
  t->font_size = 20;
  t->alignment = "middle_center";
  SceneObject* icon = panel("icon", window, {0, 1}, {30, -30}, {40, 20});
  icon->get<Image>()->sprite = "icon:play";
  icon->get<Image>()->preserve_aspect = true;
  SceneObject* dot = panel("dot", window, {1, 1}, {-30, -30}, {30, 20});
  dot->get<Image>()->sprite = "circle";

  // Pointers taken from this list are all used before the next build_draw_list() call.
  const DrawList& list = ui.build_draw_list();
  const auto panel_items = items_of(list, window);
  ASSERT_EQ(panel_items.size(), 2u) << "a shadow, then the panel";
  EXPECT_GT(panel_items[0]->softness, 0);
  // 16 canvas units times the scale of 1.5.
  EXPECT_FLOAT_EQ(panel_items[1]->radius, 24);
  EXPECT_EQ(panel_items[1]->rect, window->get<UiRect>()->rect());

  const auto gauge_items = items_of(list, gauge);
  ASSERT_EQ(gauge_items.size(), 1u);
  // A quarter of the 300 px width is 75 px. The left edge stays put, so the fill grows to the
  // right.
  EXPECT_FLOAT_EQ(gauge_items[0]->rect.size.x, 200 * 1.5f * 0.25f);
  EXPECT_FLOAT_EQ(gauge_items[0]->rect.min.x, gauge->get<UiRect>()->rect().min.x);
  EXPECT_FLOAT_EQ(gauge_items[0]->radius, 6);

  const auto glyphs = items_of(list, label);
  // Nine Cyrillic letters and two Chinese characters; the space yields no quad.
  ASSERT_EQ(glyphs.size(), 11u) << "one quad a visible character";
  Rect bounds = glyphs[0]->rect;
  for (auto* it : glyphs) {
    EXPECT_EQ(it->kind, DrawItem::Kind::Glyph);
    bounds.min = glm::min(bounds.min, it->rect.min);
    bounds.size = glm::max(bounds.max(), it->rect.max()) - bounds.min;
  }
  const Rect lr = label->get<UiRect>()->rect();
  EXPECT_NEAR(bounds.center().x, lr.center().x, 3) << "centred";
  EXPECT_NEAR(bounds.center().y, lr.center().y, 8);

  const auto icon_items = items_of(list, icon);
  ASSERT_EQ(icon_items.size(), 1u);
  EXPECT_EQ(icon_items[0]->kind, DrawItem::Kind::Picture);
  // Stretched to its object, the icon would be 60 by 30 px.
  EXPECT_FLOAT_EQ(icon_items[0]->rect.size.x, icon_items[0]->rect.size.y) << "a square icon stays square";
  // The shorter side sets the circle: 20 * 1.5 / 2 = 15, where the longer one would give 22.5.
  EXPECT_FLOAT_EQ(items_of(list, dot)[0]->radius, 15);

  // Hidden windows draw nothing, and a fill of 0 draws nothing.
  window->set_active(false);
  EXPECT_TRUE(ui.build_draw_list().empty());
  // The window must be shown again first, or the gauge's list would be empty whatever its fill.
  window->set_active(true);
  g->fill_amount = 0;
  EXPECT_TRUE(items_of(ui.build_draw_list(), gauge).empty());
}

TEST(Icons, EveryBuiltInIconHasSomethingInIt) {
  for (const std::string& name : icon_names()) {
    auto pic = make_icon(name, 32);
    // Stops here on a null picture, which the loop below would dereference.
    ASSERT_TRUE(pic) << name;
    int covered = 0;
    // Pixels are four bytes with alpha last, so this counts the mostly opaque ones. Of 1024
    // pixels, more than 85 and fewer than 921 must be, which rules out both a blank icon and a
    // solid block.
    for (size_t i = 3; i < pic->rgba.size(); i += 4) covered += pic->rgba[i] > 128;
    EXPECT_GT(covered, 32 * 32 / 12) << name;
    EXPECT_LT(covered, 32 * 32 * 9 / 10) << name;
  }
  EXPECT_FALSE(make_icon("no such icon"));
  SpriteLibrary lib;
  EXPECT_TRUE(lib.find("icon:gear"));
  EXPECT_FALSE(lib.find("nothing"));
  std::string err;
  EXPECT_FALSE(lib.load_file("x", "/nonexistent.png", &err));
  EXPECT_FALSE(err.empty());
}

}  // namespace
}  // namespace gy::ui::test
