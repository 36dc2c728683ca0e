// The content loader on small content folders: a good scene loads with its fields and references,
// and every kind of bad content is a ContentError that names the file, the object and what is
// wrong, never a crash or a half-set scene.
#include "platform/content/loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/core/scene.h"
#include "platform/storage/files.h"

namespace gy {
namespace {

namespace fs = std::filesystem;

// A component with a field of each kind the content uses.
struct probe : ComponentOf<probe> {
  // The content files' "type": "probe" has to match this text, since register_component is handed
  // no other name for the class.
  GY_COMPONENT_NAME("probe")
  int count = 0;
  float speed = 0;
  bool on = false;
  std::string label;
  Vec3 at{0};
  Color tint{};
  // Content gives a reference as a text with a prefix. The scenes below use "child:arm",
  // "template:ghost" and "tag:Player"; a bare number is refused as the wrong type.
  ObjRef target;
  std::vector<std::string> names;
  // Filled from the single word "catalogue" in the first test rather than from a list, and then
  // holds one reference per catalogue block, in order.
  std::vector<ObjRef> blocks;
  // Left out of fields(), so no content file can set it. It turns true only when on_create runs.
  bool created = false;

  // The names given here are both the keys accepted in the JSON and the names quoted in errors
  // such as: field "count" has the wrong type. Renaming one means changing the scenes and the
  // expected messages too. "enabled" is not listed, yet the error table expects it to be
  // type-checked like the others.
  void fields(FieldVisitor& f) override {
    f("count", count);
    f("speed", speed);
    f("on", on);
    f("label", label);
    f("at", at);
    f("tint", tint);
    f("target", target);
    f("names", names);
    f("blocks", blocks);
  }
  void on_create() override { created = true; }
};

// Gives each test its own content folder on disk, a registry that knows probe, and an empty scene.
// A test writes its files first, then calls load(), which reads them from root.
struct Content : ::testing::Test {
  // The process id keeps test processes running side by side apart, and the test name separates
  // tests within one process. Repeating a test in the same process gives the same path again, so
  // the constructor clears it.
  fs::path root = fs::temp_directory_path() / ("gy-content-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ComponentRegistry registry;
  Scene scene;

  Content() {
    // Clears whatever an interrupted run left under the same name. remove_all accepts a path that
    // does not exist, so the usual first run passes too.
    fs::remove_all(root);
    register_component<probe>(registry);
  }
  ~Content() override { fs::remove_all(root); }

  // Replaces the file if it exists. The stream is a temporary, so it is flushed and closed at the
  // end of its statement and the loader sees the whole text.
  void write(const std::string& rel, const std::string& text) {
    // An ofstream does not make folders, so "world/a.json" needs "world" first. For a plain
    // "scene.json" the parent is root itself, which is created here and not by the constructor.
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }
  // The map writes in path order, but no test depends on it: all files are on disk before load()
  // starts.
  void write_all(const std::map<std::string, std::string>& files) {
    for (auto& [rel, text] : files) write(rel, text);
  }
  // Loads scene.json into `into`; returns the error's message, or "" when it loaded.
  std::string load(Scene& into) {
    // Paths inside the content are relative to root. Both this and the loader end with the call,
    // so whatever a test checks afterwards must be held by the scene.
    Resources res(root);
    ContentLoader loader(res, into, registry);
    // Only ContentError becomes a message. Any other exception leaves this function and fails the
    // test, which is how a wrong kind of error shows up.
    try {
      loader.load_scene("scene.json");
    } catch (const ContentError& e) {
      return e.message;
    }
    return "";
  }
};

// The object "main" is put together from two files: its tag and probe come from parts/base.json,
// its name and its child "arm" from scene.json. The catalogue adds two blocks, and one of them
// refers to a listed template.
TEST_F(Content, AGoodSceneLoadsWithItsFieldsReferencesAndCatalogue) {
  write_all({
      {"scene.json", R"({"templates": ["blocks/ghost.json"], "catalogue": "catalogue/order.json",
                         "objects": [{"include": "parts/base.json", "name": "main", "children": [
                           {"name": "arm", "position": [1, 2, 3], "active": false}]}]})"},
      {"parts/base.json", R"({"name": "base", "tag": "Player", "components": [
                               {"type": "probe", "count": 3, "speed": 1.5, "on": true, "label": "hi",
                                "at": [1, 2, 3], "tint": "#ff000080", "target": "child:arm",
                                "names": ["a", "b"], "blocks": "catalogue"}]})"},
      {"blocks/ghost.json", R"({"name": "ghost"})"},
      {"catalogue/order.json", R"({"folder": "catalogue", "blocks": ["box", "wheel"]})"},
      {"catalogue/box.json", R"({"name": "box", "components": [{"type": "probe", "target": "template:ghost"}]})"},
      {"catalogue/wheel.json", R"({"name": "wheel"})"},
  });
  // Comparing with "" makes a failure print the loader's message.
  ASSERT_EQ(load(scene), "");
  // The tag is written only in the included file, so finding the object by it shows that the
  // include was merged.
  SceneObject* main = scene.find_with_tag("Player");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->name, "main") << "the including object's members replace the included root's";
  auto* p = main->get<probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 3);
  EXPECT_FLOAT_EQ(p->speed, 1.5f);
  EXPECT_TRUE(p->on);
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->at, Vec3(1, 2, 3));
  // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128, so 128/255, about 0.502.
  EXPECT_FLOAT_EQ(p->tint.a, 128 / 255.0f);
  // The reference stands in the included file but "arm" is added by the including one, so it can
  // only resolve against the merged object. The child is inactive and must be found all the same.
  EXPECT_EQ(p->target.get(), main->find("arm"));
  EXPECT_EQ(p->names, (std::vector<std::string>{"a", "b"}));
  // Must stop the test on a mismatch, because the next line reads index 1.
  ASSERT_EQ(p->blocks.size(), 2u);
  EXPECT_EQ(p->blocks[1]->name, "wheel");
  // A reference from one template to another gives the template itself, not a copy.
  EXPECT_EQ(scene.template_named("box")->get<probe>()->target.get(), scene.template_named("ghost"));
  EXPECT_TRUE(p->created);
}

TEST_F(Content, WorldFilesAddObjectsAndTemplateCopiesUnderTheirParentsInNameOrder) {
  // world/notes.txt is not JSON, so a loader that took every file in the folder would fail here
  // with an error.
  write_all({
      {"scene.json", R"({"objects": [{"name": "world", "children": [{"name": "decor"}]}], "world": "world"})"},
      // b names a parent that a comes first to make.
      {"world/b.json", R"({"parent": "world/camps", "objects": [
                           {"template": "camp", "name": "north", "position": [10, 0, 5], "rotation": [0, 90, 0]},
                           {"template": "camp", "name": "south", "scale": 2, "active": false}]})"},
      {"world/a.json", R"({"templates": ["figures/camp.json"], "objects": [
                           {"name": "camps", "components": [{"type": "probe", "target": "template:camp"}]}]})"},
      {"world/notes.txt", "not a world file"},
      {"figures/camp.json", R"({"name": "camp", "components": [{"type": "probe", "count": 7, "target": "tag:Player"}],
                                "children": [{"name": "fire"}]})"},
  });
  // Has to exist before the load: the camp template refers to "tag:Player", and no content file
  // here carries that tag.
  scene.create("machine")->tag = "Player";
  ASSERT_EQ(load(scene), "");
  SceneObject* camps = scene.find("world/camps");
  ASSERT_NE(camps, nullptr);
  // The camp template is listed by a world file, not by scene.json, and can still be referred to
  // from that same file.
  EXPECT_EQ(camps->get<probe>()->target.get(), scene.template_named("camp"));
  SceneObject* north = scene.find("world/camps/north");
  ASSERT_NE(north, nullptr);
  // No parent of north is given a position, so its world position equals the [10, 0, 5] in the
  // file.
  EXPECT_NEAR(glm::distance(north->position(), Vec3(10, 0, 5)), 0, 1e-5);
  // Rotations in content are Euler angles in degrees; the tolerance allows for rounding on the way
  // through the stored rotation.
  EXPECT_NEAR(north->local_euler().y, 90, 1e-3);
  ASSERT_NE(north->find("fire"), nullptr) << "a copy has its template's children";
  auto* p = north->get<probe>();
  EXPECT_EQ(p->count, 7) << "a copy takes its template's configured fields";
  EXPECT_EQ(p->target.get(), scene.find_with_tag("Player"));
  EXPECT_TRUE(p->created);
  SceneObject* south = scene.find("world/camps/south");
  ASSERT_NE(south, nullptr);
  // A single number scales all three axes: 2 becomes (2, 2, 2).
  EXPECT_EQ(south->local_scale(), Vec3(2));
  EXPECT_FALSE(south->active_self());
}

// A scene with one object whose probe has the given members.
std::string probe_scene(const std::string& members) {
  // The members follow a comma, so pass at least one and no braces. With "count": "three" the
  // faulty component sits at scene.json/thing [probe], the place the error must name.
  return R"({"objects": [{"name": "thing", "components": [{"type": "probe", )" + members + "}]}]}";
}

// Runs a table of small broken folders through load(), each in a clean folder and a new scene. To
// cover a new error, add a row with its files and the message parts that matter.
TEST_F(Content, BadContentIsAClearErrorNamingWhereAndWhat) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    // Parts are matched as exact, case-sensitive substrings, so the wording around them is free to
    // change.
    std::vector<std::string> message;  // each must appear in the error
  };
  // Some rows pin down less obvious rules. The order file without a "folder" expects
  // catalogue/gone.json, so "catalogue" is the default folder. 1e20 is a valid JSON number but
  // does not fit an int. A file that includes itself must end in an error instead of endless
  // recursion. A copy without a name is reported under its template's name, as in w/a.json/camp.
  const Case cases[] = {
      {"malformed JSON", {{"scene.json", R"({"objects": [)"}}, {"scene.json", "not valid JSON"}},
      {"a missing template file", {{"scene.json", R"({"templates": ["blocks/gone.json"]})"}},
       {"cannot read content file", "blocks/gone.json"}},
      {"a missing catalogue block",
       {{"scene.json", R"({"catalogue": "order.json"})"}, {"order.json", R"({"blocks": ["gone"]})"}},
       {"catalogue/gone.json"}},
      {"a missing scene file", {}, {"cannot read content file", "scene.json"}},
      {"an unknown component", {{"scene.json", R"({"objects": [{"name": "a", "components": [{"type": "nope"}]}]})"}},
       {"scene.json/a", "unknown component type \"nope\""}},
      {"a component without a type",
       {{"scene.json", R"({"objects": [{"name": "a", "components": [{"count": 1}]}]})"}}, {"a component without a type"}},
      {"a component that is not an object", {{"scene.json", R"({"objects": [{"name": "a", "components": [3]}]})"}},
       {"a component must be a JSON object"}},
      {"a type that is not a text", {{"scene.json", R"({"objects": [{"name": "a", "components": [{"type": 7}]}]})"}},
       {"\"type\" must be a text"}},
      {"a text for a number", {{"scene.json", probe_scene(R"("count": "three")")}},
       {"scene.json/thing [probe]", "field \"count\" has the wrong type"}},
      {"a number too big for a whole number", {{"scene.json", probe_scene(R"("count": 1e20)")}},
       {"field \"count\" has the wrong type"}},
      {"a short vector", {{"scene.json", probe_scene(R"("at": [1, 2])")}}, {"field \"at\" has the wrong type"}},
      {"a bad colour", {{"scene.json", probe_scene(R"("tint": "#12")")}}, {"field \"tint\" has the wrong type"}},
      {"a number for a reference", {{"scene.json", probe_scene(R"("target": 5)")}},
       {"field \"target\" has the wrong type"}},
      {"numbers in a list of texts", {{"scene.json", probe_scene(R"("names": [1, 2])")}},
       {"field \"names\" has the wrong type"}},
      {"a list where a flag goes", {{"scene.json", probe_scene(R"("on": [])")}}, {"field \"on\" has the wrong type"}},
      {"a text for enabled", {{"scene.json", probe_scene(R"("enabled": "yes")")}},
       {"field \"enabled\" has the wrong type"}},
      {"an unknown field", {{"scene.json", probe_scene(R"("colour": 1)")}}, {"unknown field \"colour\""}},
      {"a reference to a missing template", {{"scene.json", probe_scene(R"("target": "template:ghost")")}},
       {"field \"target\": nothing found for \"template:ghost\""}},
      {"a name that is not a text", {{"scene.json", R"({"objects": [{"name": 5}]})"}}, {"\"name\" must be a text"}},
      {"a tag that is not a text", {{"scene.json", R"({"objects": [{"name": "a", "tag": []}]})"}},
       {"scene.json/a", "\"tag\" must be a text"}},
      {"a layer that is a text", {{"scene.json", R"({"objects": [{"name": "a", "layer": "top"}]})"}},
       {"\"layer\" must be a whole number"}},
      {"an active flag that is not a flag", {{"scene.json", R"({"objects": [{"name": "a", "active": "no"}]})"}},
       {"\"active\" must be true or false"}},
      {"a bad position", {{"scene.json", R"({"objects": [{"name": "a", "position": [1, 2]}]})"}}, {"bad position"}},
      {"a bad scale", {{"scene.json", R"({"objects": [{"name": "a", "scale": "big"}]})"}}, {"bad scale"}},
      {"children that are not a list", {{"scene.json", R"({"objects": [{"name": "a", "children": {}}]})"}},
       {"children must be a list"}},
      {"a child that is not an object", {{"scene.json", R"({"objects": [{"name": "a", "children": [1]}]})"}},
       {"scene.json/a", "must be a JSON object"}},
      {"an include that names no file", {{"scene.json", R"({"objects": [{"include": 3}]})"}}, {"\"include\" must name"}},
      {"an include of a missing file", {{"scene.json", R"({"objects": [{"include": "gone.json"}]})"}},
       {"cannot read content file", "gone.json"}},
      {"an include of a list", {{"scene.json", R"({"objects": [{"include": "list.json"}]})"}, {"list.json", "[1]"}},
       {"list.json is not an object"}},
      {"an include of itself",
       {{"scene.json", R"({"objects": [{"include": "loop.json"}]})"}, {"loop.json", R"({"include": "loop.json"})"}},
       {"nest too deeply"}},
      {"a scene that is a list", {{"scene.json", "[1, 2]"}}, {"a scene must be a JSON object"}},
      {"templates that are one text", {{"scene.json", R"({"templates": "blocks/a.json"})"}},
       {"\"templates\" must be a list of texts"}},
      {"a template list with a number", {{"scene.json", R"({"templates": [1]})"}}, {"\"templates\" must be a list"}},
      {"a catalogue that names no file", {{"scene.json", R"({"catalogue": 1})"}}, {"\"catalogue\" must name"}},
      {"a catalogue order without blocks", {{"scene.json", R"({"catalogue": "order.json"})"}, {"order.json", "{}"}},
       {"order.json", "needs a list \"blocks\""}},
      {"a catalogue order with a number", {{"scene.json", R"({"catalogue": "order.json"})"}, {"order.json", R"({"blocks": [1]})"}},
       {"\"blocks\" must be a list of texts"}},
      {"a catalogue folder that is not a text",
       {{"scene.json", R"({"catalogue": "order.json"})"}, {"order.json", R"({"folder": 1, "blocks": []})"}},
       {"\"folder\" must be a text"}},
      {"objects that are not a list", {{"scene.json", R"({"objects": {}})"}}, {"\"objects\" must be a list"}},
      {"a world folder that is not there", {{"scene.json", R"({"world": "nowhere"})"}}, {"cannot list the world folder"}},
      {"a world file under a parent not in the scene",
       {{"scene.json", R"({"world": "w"})"}, {"w/a.json", R"({"parent": "land", "objects": [{"name": "x"}]})"}},
       {"w/a.json", "the parent \"land\" is not in the scene"}},
      {"a copy of a template that does not exist",
       {{"scene.json", R"({"objects": [{"name": "world"}], "world": "w"})"}, {"w/a.json", R"({"objects": [{"template": "camp"}]})"}},
       {"w/a.json", "no object template \"camp\""}},
      {"a copy with a member it cannot take",
       {{"scene.json", R"({"templates": ["t.json"], "objects": [{"name": "world"}], "world": "w"})"},
        {"t.json", R"({"name": "camp"})"}, {"w/a.json", R"({"objects": [{"template": "camp", "colour": 1}]})"}},
       {"w/a.json/camp", "no member \"colour\""}},
  };
  for (const auto& c : cases) {
    // Files from the previous row would change the result: the missing scene file row writes
    // nothing and would otherwise find the scene.json before it.
    fs::remove_all(root);
    write_all(c.files);
    // A new scene per row, so objects or templates left by an earlier failed load cannot satisfy a
    // later reference.
    Scene fresh;
    const std::string error = load(fresh);
    // Ends the whole test, so later rows do not run; a wrong message below is only recorded and
    // the loop goes on.
    ASSERT_FALSE(error.empty()) << c.what << ": loaded without an error";
    for (const auto& part : c.message) EXPECT_NE(error.find(part), std::string::npos) << c.what << ": " << error;
    // The scene stays usable after a failed load: new objects are created as usual.
    auto* later = fresh.create("later");
    // Expects on_create to have run by the time add returns, which would fail if the broken load
    // had left the scene holding creation back.
    EXPECT_TRUE(later->add<probe>()->created) << c.what;
  }
}

}  // namespace
}  // namespace gy
