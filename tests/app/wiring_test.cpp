// The shipped content's wiring. Every configured call of every widget (in the scene and in the
// templates it spawns) names a message that its receiver handles; every message name, tag and
// interface path the code uses is a named constant, and the shipped content answers or holds each
// of them. A misspelt message is silently dropped at run time and a misspelt path finds nothing,
// so a button or a send that does nothing shows up only here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <span>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "machine/messages.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "platform/core/component.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_event.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

// Collects the configured calls of every event field ("on_click", "on_change"...).
struct CallCollector : NullFieldVisitor {
  using NullFieldVisitor::field;
  std::vector<std::pair<std::string, std::string>> calls;  // field, call
  void field(const char* name, std::vector<std::string>& v) override {
    if (std::string_view(name).rfind("on_", 0) == 0)
      for (const auto& c : v) calls.emplace_back(name, c);
  }
};

std::string path_of(const SceneObject* o) {
  std::string p = o->name;
  for (const SceneObject* q = o->parent(); q; q = q->parent()) p = q->name + "/" + p;
  return p;
}

// Messages of parts of the game still being built (play mode, custom control buttons and their
// work/pause dialog, the shared list's notices): their buttons exist and are laid out already.
const std::set<std::string> kComingLater = {
    "CreateButton",      "DeleteButton",      "OpenDelayDialog", "CloseButtonsMenu",
    "CreateButtonReady", "DelayControlReady"};

bool handled_by(const SceneObject& o, const std::string& message) {
  if (kComingLater.count(message)) return true;
  for (const auto& c : o.components())
    if (c->handles(message)) return true;
  return false;
}

// Targets below a widget that exist only once the game fills them in (a template's parent is
// the list it is put into): those calls are checked against the objects they reach at run time.
void check_tree(SceneObject& o, Scene& scene, std::vector<std::string>& faults, std::set<std::string>& seen) {
  for (const auto& comp : o.components()) {
    CallCollector cc;
    comp->fields(cc);
    for (const auto& [field, text] : cc.calls) {
      ui::Call call;
      std::string why;
      if (!ui::parse_call(text, call, why)) {
        faults.push_back(path_of(&o) + " " + field + " \"" + text + "\": " + why);
        continue;
      }
      SceneObject* target = ui::resolve_call_target(call, o);
      if (!target && call.target == ui::Call::Target::Tag && call.below.empty() && !scene.find_with_tag(call.where))
        continue;  // services that may be absent (the shared list, analytics) are not here yet
      if (!target) continue;  // a template's parent: checked where it is spawned
      const std::string key = path_of(target) + ">" + call.message;
      if (!seen.insert(path_of(&o) + "|" + key).second) continue;
      if (!handled_by(*target, call.message))
        faults.push_back(path_of(&o) + " " + field + " \"" + text + "\": " + path_of(target) + " has no \"" +
                         call.message + "\"");
    }
  }
  for (const auto& c : o.children()) check_tree(*c, scene, faults, seen);
}

}  // namespace

TEST(Wiring, EveryConfiguredCallReachesAHandler) {
  const fs::path data = fs::temp_directory_path() / ("gy-wiring-" + std::to_string(::getpid()));
  fs::remove_all(data);
  GameOptions o;
  o.headless = true;
  o.data_dir = data;
  Game game(o);
  ASSERT_TRUE(game.load_scene());
  game.frames(3);
  Scene& scene = game.scene();
  std::vector<std::string> faults;
  std::set<std::string> seen;
  for (const auto& r : scene.roots()) check_tree(*r, scene, faults, seen);
  // Templates as the game spawns them: a palette button inside the palette, a load entry inside
  // the load list, a custom button on the controls panel.
  const std::pair<const char*, const char*> spawned[] = {{"palette_button", "GUI/constructor/elements/bodies/buttons"},
                                                         {"load_entry", "GUI/load_gui/scroll/buttons"},
                                                         {"cbutton", "GUI/controls"}};
  for (const auto& [name, where] : spawned) {
    SceneObject* t = scene.template_named(name);
    ASSERT_NE(t, nullptr) << name;
    SceneObject* gui = scene.find_with_tag(tag::Interface);
    ASSERT_NE(gui, nullptr);
    SceneObject* parent = gui->find(std::string(where).substr(4));
    ASSERT_NE(parent, nullptr) << where;
    SceneObject* copy = scene.spawn(*t, parent);
    check_tree(*copy, scene, faults, seen);
  }
  std::string all;
  for (const auto& f : faults) all += "  " + f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " calls reach no handler:\n" << all;
  fs::remove_all(data);
}

namespace {

struct ShippedScene {
  fs::path data = fs::temp_directory_path() / ("gy-names-" + std::to_string(::getpid()));
  std::unique_ptr<Game> game;
  ShippedScene() {
    fs::remove_all(data);
    GameOptions o;
    o.headless = true;
    o.data_dir = data;
    game = std::make_unique<Game>(o);
  }
  ~ShippedScene() {
    game.reset();
    fs::remove_all(data);
  }
};

void collect(const SceneObject& o, std::vector<const SceneObject*>& out) {
  out.push_back(&o);
  for (const auto& c : o.children()) collect(*c, out);
}

// Messages whose receivers are parts of the game still being built (lamps, custom control
// buttons, the money counter of play, what a hinge's moving part does with the drive, the help
// pages' mode switch).
const std::set<std::string_view> kAnsweredLater = {
    msg::MovingForward, msg::MovingBack, msg::MovingLeft, msg::MovingRight, msg::BodyReady, msg::ToRemoval,
    msg::AutoSteer};  // never answered: mechanisms take the settings panel's value when they are made

// The names a header of names defines (every `inline constexpr std::string_view X = "...";`), in
// the part of it that opens `namespace <block> {` when a block is given: the headers are the one
// place the names are written, so the test reads them rather than a second list of them.
std::vector<std::string> names_in(const fs::path& header, const std::string& block = {}) {
  std::ifstream in(fs::path(GEARYARD_SOURCE_DIR) / header);
  EXPECT_TRUE(in.good()) << header;
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  if (!block.empty()) {
    const size_t from = s.find("namespace " + block + " {");
    EXPECT_NE(from, std::string::npos) << header << " has no namespace " << block;
    if (from == std::string::npos) return {};
    s = s.substr(from, s.find("\n}", from) - from);
  }
  static const std::regex constant(R"re(inline constexpr std::string_view \w+ = "([^"]*)";)re");
  std::vector<std::string> out;
  for (std::sregex_iterator it(s.begin(), s.end(), constant), end; it != end; ++it) out.push_back((*it)[1]);
  EXPECT_FALSE(out.empty()) << header << " names nothing";
  return out;
}

}  // namespace

// The names the code sends, looks up by tag or finds by path, against the shipped content: each
// message has a receiver among the scene's and the templates' components, each tag an object and
// each path an interface object. Services the scene lacks are skipped as a whole (their senders
// do without them); where one is present it answers every message sent to it.
TEST(Wiring, EveryNameTheCodeUsesIsAnsweredOrHeld) {
  ShippedScene s;
  ASSERT_TRUE(s.game->load_scene());
  s.game->frames(3);
  Scene& scene = s.game->scene();
  std::vector<const SceneObject*> objects;
  for (const auto& r : scene.roots()) collect(*r, objects);
  if (Scene* services = s.game->services_scene())  // the app's services, kept across scene loads
    for (const auto& r : services->roots()) collect(*r, objects);
  for (const auto& t : scene.templates()) collect(*t, objects);
  auto answered = [&](std::string_view message) {
    for (const SceneObject* o : objects)
      for (const auto& c : o->components())
        if (c->handles(message)) return true;
    return false;
  };
  std::vector<std::string> faults;

  // Every message a layer's header names has a receiver in the shipped content.
  for (const char* header : {"model/catalogue/messages.h", "machine/messages.h", "editor/messages.h", "app/messages.h"})
    for (const std::string& m : names_in(header))
      if (!kAnsweredLater.count(m) && !answered(m)) faults.push_back(std::string(header) + ": no component answers \"" + m + "\"");
  for (std::string_view m : kAnsweredLater)
    if (answered(m)) faults.push_back("\"" + std::string(m) + "\" is answered now: take it off the list of later ones");

  for (std::string_view t : tag::kInScene)
    if (!scene.find_with_tag(t)) faults.push_back("no object is tagged \"" + std::string(t) + "\"");
  // Every tag is in one of the lists that say whether the scene must hold it.
  for (const std::string& t : names_in("model/catalogue/scene_names.h", "tag")) {
    const auto in = [&](const auto& list) { return std::ranges::count(list, std::string_view(t)) > 0; };
    if (!in(tag::kInScene) && !in(tag::kServices) && !in(tag::kOptional))
      faults.push_back("the tag \"" + t + "\" is in none of kInScene, kServices, kOptional");
  }
  const std::pair<std::string_view, std::span<const std::string_view>> services[] = {
      {tag::Ads, msg::ads::kAll},
      {tag::Analytics, msg::analytics::kAll},
      {tag::Purchases, msg::purchases::kAll},
      {tag::SharedDatabase, msg::shared_list::kAll}};
  for (const auto& [t, sent] : services)
    if (SceneObject* service = scene.find_with_tag(t))
      for (std::string_view m : sent)
        if (!handled_by(*service, std::string(m))) faults.push_back("\"" + std::string(t) + "\" has no \"" + std::string(m) + "\"");

  SceneObject* gui = scene.find_with_tag(tag::Interface);
  ASSERT_NE(gui, nullptr);
  std::vector<std::string> paths = names_in("editor/interface_paths.h", "gy::ui_path");
  for (const char* c : kCategoryNames)
    paths.push_back(std::string(ui_part::PaletteListPrefix) + c + std::string(ui_part::PaletteListSuffix));
  const std::string panel = std::string(ui_path::EditorPanel) + "/";
  for (const char* c : kCategoryNames) paths.push_back(panel + std::string(ui_part::PanelPalette) + "/" + c);
  paths.push_back(panel + std::string(ui_part::PanelPaletteTabs));
  for (const std::string& p : paths)
    if (!gui->find(p)) faults.push_back("the interface has no \"" + p + "\"");

  for (std::string_view n : {part::Root, part::Anchor, part::MovingPart, part::Cube})
    if (std::none_of(objects.begin(), objects.end(), [&](const SceneObject* o) { return o->name == n; }))
      faults.push_back("no object of the content is named \"" + std::string(n) + "\"");

  std::string all;
  for (const auto& f : faults) all += "  " + f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

// The game's code never spells a message name, tag or interface path out where it sends, looks
// up or answers: it uses the constants above, which the test before checks.
TEST(Wiring, TheCodeSpellsNoNamesOut) {
  const fs::path root = GEARYARD_SOURCE_DIR;
  const std::regex literal(R"((\b(send|broadcast|send_upwards|find_with_tag|on)|->find|\b(find_below|find_child)\(\w+,)\s*\(?\s*")");
  std::vector<std::string> faults;
  for (const char* layer : {"editor", "machine", "model", "world", "app"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / layer)) {
      const auto ext = e.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        const auto code = line.substr(0, line.find("//"));
        if (std::regex_search(code, literal))
          faults.push_back(fs::relative(e.path(), root).string() + ":" + std::to_string(n) + ": " + line);
      }
    }
  }
  std::string all;
  for (const auto& f : faults) all += "  " + f + "\n";
  EXPECT_TRUE(faults.empty()) << "names spelt out in the code:\n" << all;
}
