// Buttons, configured calls, panels that hear presses, press by path, sliders, toggles, input
// fields and scroll views, driven through the Input as a player's fingers and mouse would.
#include "platform/ui/ui_event.h"
#include "ui_fixture.h"

namespace gy::ui::test {
namespace {

// The widget tests build a few widgets, attach calls written as text, drive them by touch, mouse,
// keys or path, and compare what Heard logged. Touches, mouse and keys take effect when a frame
// runs, while ui.press, ui.type_text and set_value act at once. Clearing the log between phases
// keeps a comparison to the phase just run. The text form of the calls is checked separately,
// first.
TEST(UiCalls, ParseTargetsAndArguments) {
  struct Row {
    const char* text;
    Call::Target target;
    std::string where;
    std::string message;
    Arg::Value arg;
  };
  // The argument's type follows from its text: true is a bool, 3 an int, 0.5 a float, and other
  // words a string. Quotes force a string, as with "7". Without a third part the argument stays
  // empty.
  const std::vector<Row> rows = {
      {"tag:MainCamera>Play", Call::Target::Tag, "MainCamera", "Play", {}},
      {"tag:GUI/constructor>Down", Call::Target::Tag, "GUI", "Down", {}},
      {"path:GUI/constructor>Up>true", Call::Target::Path, "GUI/constructor", "Up", true},
      {".>Changeobj>3", Call::Target::Self, "", "Changeobj", 3},
      {"self>Speed>0.5", Call::Target::Self, "", "Speed", 0.5f},
      {"..>Up", Call::Target::Up, "", "Up", {}},
      {"child:a/b>SetName>my car", Call::Target::Child, "a/b", "SetName", std::string("my car")},
      {"./a>SetName>\"7\"", Call::Target::Child, "a", "SetName", std::string("7")},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.text);
    // A fresh Call for each row, so that a field the parser leaves unset cannot pass with the
    // previous row's value.
    Call c;
    std::string err;
    ASSERT_TRUE(parse_call(r.text, c, err)) << err;
    EXPECT_EQ(c.target, r.target);
    EXPECT_EQ(c.where, r.where);
    EXPECT_EQ(c.message, r.message);
    EXPECT_EQ(c.arg.value, r.arg);
  }
  Call c;
  std::string err;
  EXPECT_TRUE(parse_call("../..>Up", c, err));
  // Each .. climbs one level.
  EXPECT_EQ(c.levels, 2);
  // In order: no message part, an empty tag, an empty message, an unknown kind of target, an empty
  // path, and three dots where two are the limit.
  for (const char* bad : {"Play", "tag:>Play", "tag:X>", "nowhere>Play", "path:>Up", ".../x>Up"}) {
    EXPECT_FALSE(parse_call(bad, c, err)) << bad;
    EXPECT_FALSE(err.empty());
  }
}

TEST_F(UiFixture, ButtonEventsAndTheirCallsReachTaggedObjects) {
  Button* b = button("play", gui, {0, 0});
  b->on_press.calls = {"tag:MainCamera>Down"};
  // Only the first call reaches anyone: no object carries the tag nobody, and the last has no
  // message part. The click must still be heard afterwards, so a call that fails does not stop the
  // rest.
  b->on_release.calls = {"tag:MainCamera>Up>false", "tag:nobody>Up", "broken"};
  b->on_click.calls = {"tag:MainCamera>Play"};
  int clicks = 0;
  b->on_click.add_listener([&](const Arg&) { ++clicks; });
  const Vec2 at = centre(b->object());

  input.touch_begin(0, at);
  frame();
  EXPECT_EQ(heard->log, std::vector<std::string>{"Down"});
  EXPECT_EQ(b->obj().get<Image>()->tint, b->look.pressed_color);
  input.touch_end(0, at);
  frame();
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Down", "Up false", "Play"}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->obj().get<Image>()->tint, b->look.normal_color);

  // Sliding off before lifting: released, no click. The mouse behaves the same.
  heard->log.clear();
  // The button reaches 50 units from its centre and the finger lifts at 300, so the press ends
  // well outside it.
  swipe(at, at + Vec2(300, 0), 2);
  input.mouse_move(at);
  input.mouse_button(kMouseLeft, true);
  // Press and release are both given before a frame runs, so a click shorter than a frame must not
  // be lost.
  input.mouse_button(kMouseLeft, false);
  frame(2);
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Down", "Up false", "Down", "Up false", "Play"}));

  // Not interactable: nothing. Listeners are not copied into a spawned copy; calls are.
  heard->log.clear();
  b->look.interactable = false;
  input.tap(at);
  frame(2);
  EXPECT_TRUE(heard->log.empty());
  SceneObject* copy = scene.spawn(b->obj(), gui);
  ASSERT_NE(copy->get<Button>(), nullptr);
  EXPECT_EQ(copy->get<Button>()->on_click.calls, b->on_click.calls);
}

TEST_F(UiFixture, TwoFingersHoldTwoButtonsAtOnce) {
  Button* fwd = button("fwd", gui, {-200, 0});
  Button* left = button("left", gui, {200, 0});
  fwd->on_press.calls = {"tag:MainCamera>Down>1"};
  fwd->on_release.calls = {"tag:MainCamera>Up>1"};
  left->on_press.calls = {"tag:MainCamera>Down>2"};
  left->on_release.calls = {"tag:MainCamera>Up>2"};
  // The arguments 1 and 2 tell the controls apart in the log, which must show both held before
  // either is released.
  input.touch_begin(0, centre(fwd->object()));
  frame();
  input.touch_begin(1, centre(left->object()));
  frame();
  input.touch_end(0, centre(fwd->object()));
  frame();
  // The held control hears its release even when its panel was hidden meanwhile.
  gui->set_active(false);
  // Whatever the press started would go on if this release were lost, so it has to reach the
  // control that was pressed, not what lies under the finger now.
  input.touch_end(1, centre(left->object()));
  frame();
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Down 1", "Down 2", "Up 1", "Up 2"}));
}

TEST_F(UiFixture, APanelHearsPressesOnEveryButtonInIt) {
  SceneObject* panel_obj = panel("constructor", gui, {0.5f, 0.5f}, {0, 0}, {600, 300});
  auto* pe = panel_obj->add<PointerEvents>();
  pe->on_press.calls = {"tag:MainCamera>Down"};
  pe->on_release.calls = {"tag:MainCamera>Up"};
  Button* play = button("play", panel_obj, {0, 0});
  // Hide is addressed to the panel, not to the camera where Heard sits, so it leaves no line in
  // the log.
  play->on_click.calls = {"tag:MainCamera>Play", "path:GUI/constructor>Hide"};

  input.tap(centre(play->object()));
  frame(2);
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Down", "Up", "Play"})) << "the panel's release comes before the click";
  heard->log.clear();
  // The panel reaches 300 units from its centre and the button only 50, so this point hits the
  // panel alone and no Play is heard.
  input.tap(centre(panel_obj) + Vec2(250, 0));  // the panel's own background
  frame(2);
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Down", "Up"}));

  // Pressing by path is a press, a release and a click, and the panel hears it too.
  heard->log.clear();
  std::string err;
  EXPECT_TRUE(ui.press("constructor/play", &err)) << err;
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Down", "Up", "Play"}));

  struct Bad {
    const char* path;
    const char* why;
  };
  play->look.interactable = false;
  SceneObject* hidden = scene.create("hidden", panel_obj);
  hidden->add<UiRect>();
  hidden->add<Button>();
  hidden->set_active(false);
  // Each refusal has its own text, so a script can tell a wrong path from a hidden or a disabled
  // button.
  for (Bad bad : {Bad{"constructor/nothing", "no interface object"}, Bad{"constructor/hidden", "is hidden"},
                  Bad{"constructor/play", "not interactable"}}) {
    EXPECT_FALSE(ui.press(bad.path, &err));
    EXPECT_NE(err.find(bad.why), std::string::npos) << err;
  }
  scene.create("plain", gui)->add<UiRect>();
  EXPECT_FALSE(ui.press("plain", &err));
  EXPECT_NE(err.find("not a button"), std::string::npos) << err;
}

TEST_F(UiFixture, SlidersTogglesAndTheirChangeCalls) {
  SceneObject* s_obj = panel("time", gui, {0.5f, 0.5f}, {0, 0}, {400, 40});
  auto* s = s_obj->add<Slider>();
  s->min_value = 1;
  s->max_value = 5;
  s->whole_numbers = true;
  s->on_change.calls = {"tag:MainCamera>Changed"};
  // The slider is handed no pointers to Fill and Handle; being its children under these names is
  // all that connects them.
  SceneObject* fill = rect("Fill", s_obj, {0, 0}, {0, 0}, {0, 0});
  fill->get<UiRect>()->anchor_max = {0, 1};
  SceneObject* handle = panel("Handle", s_obj, {0, 0.5f}, {0, 0}, {20, 40});

  const Rect track = (ui.layout(), s_obj->get<UiRect>()->rect());
  // The track is 400 wide for values 1 to 5, so the value is 1 + 4 * x / 400. The touch at 100
  // gives 2; the moves to about 193, 287 and 380 give 2.93, 3.87 and 4.8, which round to 3, 4 and
  // 5.
  swipe(track.min + Vec2(100, 20), track.min + Vec2(380, 20), 3);  // a quarter of the way, then near the end
  EXPECT_EQ(s->value, 5);
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Changed 2.00", "Changed 3.00", "Changed 4.00", "Changed 5.00"}));
  ui.layout();
  EXPECT_FLOAT_EQ(fill->get<UiRect>()->anchor_max.x, 1);
  EXPECT_FLOAT_EQ(handle->get<UiRect>()->rect().center().x, track.max().x);
  heard->log.clear();
  s->set_value(2.6f);  // from code: rounded, and the change is heard
  // The value is already 3, because 2.6 was rounded before it was stored.
  s->set_value(3.0f);  // no change, no event
  EXPECT_EQ(heard->log, std::vector<std::string>{"Changed 3.00"});

  SceneObject* t_obj = panel("cam", gui, {0, 0}, {100, 100}, {60, 60});
  auto* t = t_obj->add<Toggle>();
  // The calls run in the order listed. Changed has no argument of its own and receives the new
  // state; Up keeps its fixed 7.
  t->on_change.calls = {"tag:MainCamera>Changed", "tag:MainCamera>Up>7"};
  SceneObject* mark = panel("Checkmark", t_obj, {0.5f, 0.5f}, {0, 0}, {40, 40});
  heard->log.clear();
  input.tap({100, 100});
  frame(2);
  EXPECT_TRUE(t->is_on);
  EXPECT_EQ(mark->get<Image>()->tint.a, 1);
  EXPECT_TRUE(ui.press("cam"));
  EXPECT_FALSE(t->is_on);
  // ui.press ran no frame, so a layout is needed before the mark's tint is read.
  ui.layout();
  EXPECT_EQ(mark->get<Image>()->tint.a, 0);
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Changed true", "Up 7", "Changed false", "Up 7"}));
}

TEST_F(UiFixture, InputFieldTakesTypingWhileFocusedAndEndsItsInput) {
  SceneObject* f_obj = panel("name", gui, {0.5f, 0.5f}, {0, 100}, {300, 40});
  auto* f = f_obj->add<InputField>();
  f->character_limit = 6;
  f->on_end_edit.calls = {"tag:MainCamera>Ended"};
  f->on_submit.calls = {"tag:MainCamera>Submitted"};
  f->on_value_changed.calls = {"tag:MainCamera>Changed"};
  SceneObject* shown = rect("Text", f_obj, {0.5f, 0.5f}, {0, 0}, {300, 40});
  shown->add<Text>();
  SceneObject* hint = rect("Placeholder", f_obj, {0.5f, 0.5f}, {0, 0}, {300, 40});
  hint->add<Text>()->text = "Name...";
  SceneObject* elsewhere = panel("elsewhere", gui, {0, 0}, {50, 50}, {40, 40});

  // Given before the same frame as the tap, this text must be dropped and not saved up for the
  // field that gains the focus.
  input.text("ignored");  // no field has the focus
  input.tap(centre(f_obj));
  frame(2);
  ASSERT_TRUE(f->focused());
  ui.layout();
  EXPECT_TRUE(hint->get<Text>()->hidden);
  input.text("Танк");
  input.key("backspace", true);
  frame();
  input.key("backspace", false);
  // Three characters are left and six more arrive, so the limit of 6 keeps the first three and
  // drops the space and the digits. The result is 12 bytes long, which shows that characters are
  // counted.
  input.text("ист 42");
  frame(2);
  EXPECT_EQ(f->text, "Танист") << "six characters, not bytes";
  EXPECT_EQ(shown->get<Text>()->text, "Танист");
  // One change is reported for each piece of text received, not for each character.
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Changed 'Танк'", "Changed 'Тан'", "Changed 'Танист'"}));

  heard->log.clear();
  input.tap(centre(elsewhere));  // a press elsewhere ends the input without submitting it
  frame(2);
  EXPECT_FALSE(f->focused());
  EXPECT_EQ(heard->log, std::vector<std::string>{"Ended 'Танист'"});

  // Focus from code, type by script, end of input.
  heard->log.clear();
  // Setting the text from code is silent here: the expected log begins with the typed Car, not
  // with a change to empty text.
  f->set_text("");
  f->activate();
  std::string err;
  // Typing by script ends the way Return does, with a submit and then an end. The focus is gone
  // afterwards, so the next call finds no field.
  EXPECT_TRUE(ui.type_text("Car", &err)) << err;
  EXPECT_FALSE(f->focused());
  EXPECT_EQ(heard->log, (std::vector<std::string>{"Changed 'Car'", "Submitted 'Car'", "Ended 'Car'"}));
  EXPECT_FALSE(ui.type_text("more", &err));
  EXPECT_NE(err.find("no input field"), std::string::npos);
  // Return submits; Escape only ends.
  for (const auto& [key, expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"return", {"Submitted 'Car'", "Ended 'Car'"}}, {"escape", {"Ended 'Car'"}}}) {
    heard->log.clear();
    // A press by path gives the field the focus again; its text is still Car from the step before.
    ui.press("name");
    input.key(key, true);
    frame();
    input.key(key, false);
    frame();
    EXPECT_FALSE(f->focused()) << key;
    EXPECT_EQ(heard->log, expected) << key;
  }
}

TEST_F(UiFixture, ScrollViewsMoveTheirContentByNormalisedPosition) {
  SceneObject* view = panel("scroll", gui, {0.5f, 0.5f}, {0, 0}, {200, 300});
  auto* sr = view->add<ScrollRect>();
  sr->horizontal = false;
  SceneObject* content = rect("buttons", view, {0.5f, 1}, {0, 0}, {200, 10});
  content->get<UiRect>()->pivot = {0.5f, 1};
  auto* g = content->add<LayoutGroup>();
  // Anchor and pivot are both at the top, so as the content grows from 10 to the height of its
  // rows it extends downward and its top edge stays put.
  g->fit_content = true;
  std::vector<Button*> rows;
  for (int i = 0; i < 10; ++i) {
    rows.push_back(button("row" + std::to_string(i), content, {0, 0}, {200, 100}));
    rows.back()->on_click.calls = {"tag:MainCamera>Play>" + std::to_string(i)};
  }
  ui.layout();
  const Rect vr = view->get<UiRect>()->rect();
  // Ten rows of 100 make 1000, and the view shows 300 of them.
  EXPECT_FLOAT_EQ(sr->hidden_size().y, 700);
  EXPECT_FLOAT_EQ(content->get<UiRect>()->rect().max().y, vr.max().y) << "vertical 1 shows the top";

  sr->set_vertical_normalized_position(0);
  ui.layout();
  EXPECT_FLOAT_EQ(content->get<UiRect>()->rect().min.y, vr.min.y) << "vertical 0 shows the bottom";
  sr->set_vertical_normalized_position(0.5f);
  ui.layout();
  // Half of the hidden 700 is 350, so the content's top edge lies that far above the view's.
  EXPECT_FLOAT_EQ(content->get<UiRect>()->rect().max().y, vr.max().y + 350);
  sr->set_vertical_normalized_position(7);
  EXPECT_EQ(sr->vertical_normalized_position, 1) << "held to 0..1";

  // Rows scrolled out of the view cannot be pressed through it.
  ui.layout();
  // The list is back at the top. The view's centre is 150 down, inside row 1, which covers 100 to
  // 200. The next point is 350 down, where row 3 would be, but outside the view.
  EXPECT_EQ(ui.widget_at(vr.center()), rows[1]->object());
  EXPECT_EQ(ui.widget_at(Vec2(vr.center().x, vr.min.y - 50)), nullptr) << "row 3 lies outside the view";

  // A drag that starts on a row scrolls the list and is no click; a tap is a click.
  sr->inertia = false;
  // With inertia off the content stops with the finger. Dragging up by 140 of 700 takes the
  // position from 1 to 0.8, and the tolerance of 0.03 leaves 21 units of slack.
  swipe(vr.center(), vr.center() + Vec2(0, 140), 4);
  EXPECT_NEAR(sr->vertical_normalized_position, 1 - (140.0f - 10.0f * 0) / 700, 0.03f);
  EXPECT_TRUE(heard->log.empty());
  input.tap(vr.center());
  frame(2);
  EXPECT_EQ(heard->log.size(), 1u);

  // The mouse wheel, turned toward the user, goes down the list.
  sr->set_vertical_normalized_position(1);
  input.mouse_move(vr.center());
  input.mouse_wheel({0, -1});
  frame();
  // One wheel step moves the content 40 units, so the position falls from 1 to about 0.943.
  EXPECT_NEAR(sr->vertical_normalized_position, 1 - 40.0f / 700, 1e-4f);
}

}  // namespace
}  // namespace gy::ui::test
