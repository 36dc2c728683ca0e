// Anchored rectangles in a canvas that scales with the window, layout groups, hit testing.
#include "ui_fixture.h"

namespace gy::ui::test {
namespace {

void expect_rect(const Rect& got, Rect want, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(got.min.x, want.min.x, 0.01f);
  EXPECT_NEAR(got.min.y, want.min.y, 0.01f);
  EXPECT_NEAR(got.size.x, want.size.x, 0.01f);
  EXPECT_NEAR(got.size.y, want.size.y, 0.01f);
}

TEST_F(UiFixture, AnchoredRectsFollowTheWindow) {
  // The y axis points up, so an offset of -10 from the top anchor with a top pivot puts the lower
  // edge at H - 10 - 100, the H - 110 expected below.
  SceneObject* corner = rect("corner", gui, {0, 1}, {10, -10}, {200, 100});
  corner->get<UiRect>()->pivot = {0, 1};
  SceneObject* bar = rect("bar", gui, {0, 0}, {0, 10}, {-40, 80});
  // With the anchors spread over the full width, the size is added to that span: -40 makes the bar
  // 40 units narrower than the canvas, and the centred pivot leaves 20 on each side.
  bar->get<UiRect>()->anchor_max = {1, 0};
  bar->get<UiRect>()->pivot = {0.5f, 0};
  SceneObject* tip = rect("tip", corner, {1, 0}, {0, 0}, {50, 20});
  tip->get<UiRect>()->pivot = {1, 0};
  SceneObject* big = rect("big", gui, {0.5f, 0.5f}, {0, 0}, {100, 50});
  big->set_local_scale({2, 2, 1});
  SceneObject* inner = rect("inner", big, {0, 0}, {0, 0}, {10, 10});
  inner->get<UiRect>()->pivot = {0, 0};

  struct Row {
    Vec2 screen;
    float scale;  // pixels per canvas unit: match 0.5 blends the width and height ratios
  };
  // The ratios are taken against 1280x720 and blended as a geometric mean: 640x720 gives 0.5 and
  // 1, so the scale is sqrt(0.5 * 1), not their average of 0.75.
  for (Row row : {Row{{1280, 720}, 1.0f}, Row{{1920, 1080}, 1.5f}, Row{{640, 720}, std::sqrt(0.5f)}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(row.screen.x)) + "x" + std::to_string(static_cast<int>(row.screen.y)));
    input.set_screen_size(row.screen);
    ui.layout();
    const float s = row.scale, H = row.screen.y, W = row.screen.x;
    EXPECT_NEAR(ui.scale_of(corner), s, 1e-4f);
    expect_rect(corner->get<UiRect>()->rect(), {{10 * s, H - 110 * s}, {200 * s, 100 * s}}, "top-left corner");
    const Vec2 local = corner->get<UiRect>()->screen_to_local(corner->get<UiRect>()->rect().center());
    EXPECT_NEAR(local.x, 100, 1e-3f);  // from its top-left pivot, in canvas units
    EXPECT_NEAR(local.y, -50, 1e-3f);
    expect_rect(bar->get<UiRect>()->rect(), {{20 * s, 10 * s}, {W - 40 * s, 80 * s}}, "stretched bottom bar");
    // The parent's right edge is at 210 units and the pivot is the child's own right edge, so it
    // starts at 210 - 50 = 160.
    expect_rect(tip->get<UiRect>()->rect(), {{160 * s, H - 110 * s}, {50 * s, 20 * s}}, "child in its parent's corner");
    expect_rect(big->get<UiRect>()->rect(), {{W / 2 - 100 * s, H / 2 - 50 * s}, {200 * s, 100 * s}}, "scaled about its pivot");
    // The parent's scale of 2 doubles the child's 10 units to 20, and the child starts at the
    // scaled lower-left corner.
    expect_rect(inner->get<UiRect>()->rect(), {{W / 2 - 100 * s, H / 2 - 50 * s}, {20 * s, 20 * s}}, "inside a scaled parent");
  }
}

TEST_F(UiFixture, LayoutGroupsStackAndFitTheirChildren) {
  SceneObject* list = rect("list", gui, {0.5f, 1}, {0, 0}, {300, 10});
  list->get<UiRect>()->pivot = {0.5f, 1};
  auto* g = list->add<LayoutGroup>();
  g->padding = 5;
  g->spacing = {0, 10};
  g->fit_content = true;
  for (int i = 0; i < 3; ++i) rect("row" + std::to_string(i), list, {0.5f, 0.5f}, {0, 0}, {100, 40});
  // Two rows remain, so the height is 5 + 40 + 10 + 40 + 5 = 100; a hidden row that still counted
  // would add 50.
  list->find("row1")->set_active(false);  // hidden rows take no room
  ui.layout();
  EXPECT_FLOAT_EQ(list->get<UiRect>()->rect().size.y, 5 + 40 + 10 + 40 + 5);
  expect_rect(list->find("row0")->get<UiRect>()->rect(), {{590, 720 - 5 - 40}, {100, 40}}, "first row, centred");
  expect_rect(list->find("row2")->get<UiRect>()->rect(), {{590, 720 - 5 - 40 - 10 - 40}, {100, 40}}, "next row below");

  // A grid fits as many columns as its width allows.
  g->direction = "grid";
  g->cell_size = {90, 90};
  g->spacing = {10, 10};
  g->padding = 0;
  // Without centring, columns start at the left edge, which is why the cell below is expected at
  // top.min.x.
  g->center = false;
  for (int i = 0; i < 5; ++i) rect("cell" + std::to_string(i), list, {0.5f, 0.5f}, {0, 0}, {1, 1});
  ui.layout();
  // Read after the layout pass, because fitting to content changes the list's height.
  const Rect top = list->get<UiRect>()->rect();
  // 300 wide: three columns of 90 with 10 between; 2 + 5 children make three rows.
  EXPECT_FLOAT_EQ(top.size.y, 3 * 90 + 2 * 10);
  // row0, row2 and cell0 fill the first row, so cell1 is the fourth visible child and wraps. Its
  // lower edge is 90 + 10 + 90 = 190 below the top.
  expect_rect(list->find("cell1")->get<UiRect>()->rect(), {{top.min.x, top.max().y - 190}, {90, 90}}, "second row, first column");
}

TEST_F(UiFixture, HitTestingFindsTheTopmostActiveTarget) {
  // On a 1280x720 screen the centre is (640, 360), so this panel spans 440 to 840 across and 160
  // to 560 up. The points in the table follow from such sums.
  SceneObject* back = panel("back", gui, {0.5f, 0.5f}, {0, 0}, {400, 400});
  SceneObject* front = panel("front", gui, {0.5f, 0.5f}, {100, 0}, {200, 200});  // a later sibling
  SceneObject* child = panel("child", back, {0.5f, 0.5f}, {-100, 0}, {100, 100});
  SceneObject* glass = panel("glass", back, {0.5f, 0.5f}, {-150, 150}, {80, 80});
  glass->get<Image>()->raycast_target = false;
  SceneObject* window = panel("window", gui, {0.5f, 0.5f}, {0, 0}, {600, 600});
  window->set_active(false);
  SceneObject* clipper = panel("clipper", gui, {0, 0}, {100, 100}, {100, 100});
  clipper->add<RectMask>();
  // Centred on the clipper's upper-right corner at (150, 150), it spans 100 to 200 both ways, but
  // only the part up to 150 lies inside the mask. Hence (120, 120) hits it and (180, 180) hits
  // nothing.
  SceneObject* spill = panel("spill", clipper, {1, 1}, {0, 0}, {100, 100});  // three quarters outside

  struct Row {
    Vec2 at;
    SceneObject* want;
    const char* why;
  };
  const std::vector<Row> rows = {
      {{740, 360}, front, "a later sibling draws and takes the pointer over an earlier one"},
      {{540, 360}, child, "a child over its parent"},
      {{490, 510}, back, "a picture that is not a raycast target lets the pointer through"},
      {{20, 20}, nullptr, "nothing there"},
      {{60, 60}, clipper, "the mask's own picture"},
      {{120, 120}, spill, "inside the mask"},
      {{180, 180}, nullptr, "a child outside its mask"},
  };
  for (auto& r : rows) EXPECT_EQ(ui.widget_at(r.at), r.want) << r.why;

  // The window is a later sibling than front and spans 340 to 940 across, so it takes the point
  // that front won while the window was hidden.
  window->set_active(true);
  EXPECT_EQ(ui.widget_at({740, 360}), window) << "a shown window covers what is below it";
  EXPECT_TRUE(ui.is_pointer_over_ui({700, 200}));
  window->set_active(false);
  EXPECT_FALSE(ui.is_pointer_over_ui({10, 700}));

  // A canvas with a higher sort order is above whatever the first canvas has.
  SceneObject* top = scene.create("top");
  top->add<Canvas>()->sort_order = 5;
  SceneObject* badge = panel("badge", top, {0.5f, 0.5f}, {0, 0}, {20, 20});
  // The back panel also covers this point, so the badge can win only through its canvas's sort
  // order.
  EXPECT_EQ(ui.widget_at({640, 360}), badge);
}

}  // namespace
}  // namespace gy::ui::test
