// The settings panel on the shipped game: the first start restores every switch to its default
// and stores it, a later start restores what was stored, and each control applies at once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/support/shipped_game.h"
#include "editor/settings_panel.h"
#include "model/catalogue/settings_keys.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

using namespace gy;

namespace {

// The trailing slash lets a control's name be appended directly. It is a plain character pointer,
// so one side of each join has to be a std::string.
constexpr const char* kPanel = "constructor/graphics/Panel/";

// Hears what the panel broadcasts through the machine.
struct Heard : ComponentOf<Heard> {
  GY_COMPONENT_NAME("test_settings_heard")
  std::vector<std::pair<std::string, bool>> got;
  // The strings stored in got are labels of this test, not taken from the messages. Both handlers
  // append to one list, so it keeps the order of arrival across the two kinds.
  static void handlers(Handlers<Heard>& h) {
    h.on(msg::Immortality, &Heard::Immo);
    h.on(msg::Lamps, &Heard::Lights);
  }
  void Immo(bool v) { got.emplace_back("ImmoMess", v); }
  void Lights(bool v) { got.emplace_back("LightEnable", v); }
};

// The accessors look their component up on each call, so they stay valid across restart(). A
// reference or pointer kept from before a restart belongs to the destroyed scene.
struct Panel : test_support::ShippedGame {
  explicit Panel(const std::string& name) : ShippedGame("settings-" + name) {}

  // Starts the game again on the same data folder, as a player's next start does.
  void restart() {
    // The old game is destroyed before the next is built. Assigning the new one directly would
    // construct it first, and two games would have the same data folder open at once.
    game.reset();
    GameOptions o = headless();
    o.data_dir = data;
    game = std::make_unique<Game>(o);
    // ASSERT_TRUE returns from the enclosing function, so restart() has to return void.
    ASSERT_TRUE(game->load_scene());
    // These three pointers referred to objects of the scene that went with the old game, so they
    // are fetched again from the new one.
    editor = game->scene().find_component<constructor>();
    root = game->scene().find_with_tag(tag::Machine);
    gui = game->scene().find_with_tag(tag::Interface);
  }
  graphics_manager& gm() { return *game->scene().find_component<graphics_manager>(); }
  Settings& st() { return game->services().settings(); }
  RenderSettings& rs() { return game->renderer().settings(); }
  ui::Toggle* toggle(const std::string& name) { return gui->find(kPanel + name)->get<ui::Toggle>(); }
  ui::Slider* quality() { return gui->find(std::string(kPanel) + "shadows_quality")->get<ui::Slider>(); }
  Light* sun() { return game->scene().find_with_tag(tag::Sun)->get<Light>(); }
  bool fps_shown() { return game->scene().find_with_tag(tag::FrameRate) != nullptr; }  // tag lookups see active objects
};

// Keys as stored, with the value a first start writes. Each value is 0 or 1, which lets the
// restore test compute the flipped setting as 1 - value.
const std::map<std::string, int> kDefaults = {{"Immo", 1},     {"AutoRul", 1}, {"FPSCounter", 1},
                                              {"AutoCam", 1},  {"DayNight", 0}, {"Shadows", 0},
                                              {"Lights", 0},   {"Depf", 0},    {"Bloom", 0}};

}  // namespace

TEST(SettingsPanel, TheFirstStartStoresTheDefaultsAndTheNextRestoresWhatWasStored) {
  Panel p("restore");
  for (const auto& [key, value] : kDefaults) {
    EXPECT_TRUE(p.st().has(key)) << key;
    // The fallback -1 is not a value in the table, so a missing key cannot pass for a stored 0.
    EXPECT_EQ(p.st().get_int(key, -1), value) << key;
  }
  EXPECT_FALSE(p.st().has("ShadowsQ"));
  // The flag runs opposite to its key: Immo stored as 1 gives immortality false, and stored as 0
  // gives true.
  EXPECT_FALSE(p.gm().immortality) << "the switch is on, so collisions do no harm";
  EXPECT_TRUE(p.gm().auto_rul);
  EXPECT_FALSE(p.gm().enale_light);
  EXPECT_FALSE(p.rs().shadows || p.rs().bloom || p.rs().depth_of_field || p.gm().night());
  EXPECT_FALSE(p.sun()->shadows);
  EXPECT_TRUE(p.fps_shown());

  // The player changes everything; the next start shows it as left.
  p.close_first_start_notices();
  ASSERT_TRUE(p.press(ui_path::MenuButton));
  ASSERT_TRUE(p.press("menu_window/settings"));
  // These are object names in the scene, spelled as it spells them, not setting keys. One press
  // each flips all nine entries of kDefaults; leaving one out would fail its check after the
  // restart.
  for (const char* name : {"immortality", "auto_rul", "fps", "cam", "night", "swadows", "lights", "deph", "bloom"})
    ASSERT_TRUE(p.press(std::string(kPanel) + name)) << name;
  // The slider counts from one and the renderer's quality from zero: 4 is stored as 4 under
  // ShadowsQ but applied as 3.
  p.quality()->set_value(4);
  EXPECT_EQ(p.rs().shadow_quality, 3) << "applied at once";
  EXPECT_TRUE(p.rs().bloom && p.rs().depth_of_field && p.rs().shadows && p.gm().night());
  p.restart();
  for (const auto& [key, value] : kDefaults) EXPECT_EQ(p.st().get_int(key, -1), 1 - value) << key;
  EXPECT_EQ(p.st().get_int("ShadowsQ", 0), 4);
  EXPECT_TRUE(p.gm().immortality);
  EXPECT_FALSE(p.gm().auto_rul);
  EXPECT_TRUE(p.gm().enale_light);
  EXPECT_TRUE(p.rs().shadows && p.rs().bloom && p.rs().depth_of_field && p.gm().night());
  EXPECT_TRUE(p.sun()->shadows);
  EXPECT_EQ(p.rs().shadow_quality, 3);
  EXPECT_FLOAT_EQ(p.sun()->intensity, p.gm().intensity_night);
  EXPECT_EQ(p.rs().sky, p.gm().nighr_sky);
  EXPECT_FALSE(p.fps_shown());
  // The four switches that default to on must now show off, and the five others on. The widgets
  // are checked apart from the effects because a restore has to bring back both.
  for (const char* name : {"immortality", "auto_rul", "fps", "cam"}) EXPECT_FALSE(p.toggle(name)->is_on) << name;
  for (const char* name : {"night", "swadows", "lights", "deph", "bloom"}) EXPECT_TRUE(p.toggle(name)->is_on) << name;
}

TEST(SettingsPanel, SwitchesSendTheirMessagesAndRepeatingAnApplyChangesNothing) {
  Panel p("apply");
  // Added after the scene has loaded, so the list starts empty and holds only what the calls below
  // send.
  auto* heard = p.root->add<Heard>();
  graphics_manager& gm = p.gm();
  // Immortality on stores 1 and tells the machine that collisions do no harm (false).
  gm.Immo();
  // Immo() applies the switch's present position and does not flip it: two calls in a row both
  // send false.
  gm.Immo();
  EXPECT_EQ(heard->got, (std::vector<std::pair<std::string, bool>>{{"ImmoMess", false}, {"ImmoMess", false}}));
  p.toggle("immortality")->set_is_on(false);  // its change event applies it
  EXPECT_EQ(heard->got.back(), (std::pair<std::string, bool>{"ImmoMess", true}));
  EXPECT_EQ(p.st().get_int("Immo", -1), 0);
  p.toggle("lights")->set_is_on(true);
  EXPECT_EQ(heard->got.back(), (std::pair<std::string, bool>{"LightEnable", true}));

  p.toggle("night")->set_is_on(true);
  // Taken once night is already applied. The direct DayNight() call then applies it a second time,
  // and a change that built up with each call would shift the blue.
  const Color sky_light = p.sun()->color;
  gm.DayNight();
  EXPECT_EQ(p.sun()->color.b, sky_light.b);
  EXPECT_EQ(p.st().get_int("DayNight", -1), 1);
  p.toggle("night")->set_is_on(false);
  EXPECT_FLOAT_EQ(p.sun()->intensity, gm.intensity_day);
  EXPECT_EQ(p.rs().sky, gm.day_sky);
}

TEST(SettingsPanel, OddStoredShadowValuesAndSliderValuesBetweenQualities) {
  Panel p("odd");
  p.toggle("swadows")->set_is_on(true);
  // The lowest slider value gives quality 0, the starting point for the fractional value below.
  p.quality()->set_value(1);
  EXPECT_EQ(p.rs().shadow_quality, 0);
  EXPECT_EQ(p.st().get_int("ShadowsQ", 0), 1);
  // Between whole values: stored rounded, the resolution stays.
  p.quality()->whole_numbers = false;
  // 2.6 is stored as 3, yet the quality stays at the 0 that the whole value 1 set.
  p.quality()->set_value(2.6f);
  EXPECT_EQ(p.st().get_int("ShadowsQ", 0), 3);
  EXPECT_EQ(p.rs().shadow_quality, 0);

  // "Shadows" stored as 2 leaves the switch and the sun as the scene made them.
  p.st().set_int("Shadows", 2);
  p.restart();
  EXPECT_EQ(p.st().get_int("Shadows", 0), 2);
  // A stored 0 turns the sun's shadows off, as the first test shows, so finding them on here means
  // that neither branch ran.
  EXPECT_TRUE(p.sun()->shadows) << "the scene's sun casts shadows";
  EXPECT_FALSE(p.toggle("swadows")->is_on);
}
