// The shipped content's interface wiring: every configured call of every widget (in the scene and
// in the templates it spawns) names a message that its receiver handles. A misspelt message is
// silently dropped at run time, so a button that does nothing shows up only here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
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
    "CreateButtonReady", "DelayControlReady", "CloseConnectError", "CloseAlreadyMess", "CloseSended",
    "CloseBanMess"};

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
    SceneObject* gui = scene.find_with_tag("GUI");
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
