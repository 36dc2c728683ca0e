#pragma once
// Builds scene objects and object templates from the JSON files of the content folder.
//
// An object:   {"name": "wheel", "tag": "", "layer": 0, "active": true,
//               "position": [0,0,0], "rotation": [0,90,0] (Euler degrees), "scale": [1,1,1],
//               "components": [{"type": "menu_image", "cost": 10, ...}], "children": [ ... ]}
// or           {"include": "ui/window.json", "name": "...", ...overrides of the included root...}
// A scene:     {"templates": ["blocks/x.json", ...], "catalogue": "catalogue/order.json",
//               "objects": [object, ...], "world": "world"}
// "world" names a folder whose every *.json is a world file, read in name order after the scene's
// own objects, so that a level designer lays out the world by adding or editing files there:
//   {"templates": ["world/figures/goblin.json", ...],   object templates the file brings
//    "parent": "world/decor",      where its objects go, a path from a root (default "world")
//    "objects": [object, ...,      as in a scene, local to the parent
//                {"template": "goblin_camp", "name": "camp_north", "tag": "",
//                 "position": [x, y, z], "rotation": [0, 90, 0], "scale": 1, "active": true}]}
// An entry with "template" is a copy of an object template (of any file) with its own name and
// pose, made once every field is set. Below "world/decor" the ground sets each object's height:
// its y is its height above the ground there.
// A component whose fields include one called "type" gives its kind as "component" instead:
//   {"component": "Light", "type": "directional"}.
// Object references in fields are texts: "template:NAME", "path:GUI/a/b" (from a root),
// "child:a/b" (below the component's own object), "self", "tag:NAME", or "" for none; a list of
// references may be "catalogue" for every catalogue template in order.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/scene.h"

namespace gy {

class Resources;

struct ContentError {
  std::string message;
};

class ContentLoader {
 public:
  ContentLoader(const Resources& res, Scene& scene, ComponentRegistry& registry = ComponentRegistry::instance());

  // Loads a whole scene file: templates, the catalogue and the objects, then creates the objects'
  // components in the scene. Throws ContentError with the file and object named on bad content.
  void load_scene(const std::string& relative_path);
  // Loads the templates and the catalogue a scene file names, without its objects (a test's scene
  // with every shipped block). Call finish() afterwards.
  void load_templates(const std::string& relative_path);
  // Loads one object template file and adds it to the scene's templates.
  SceneObject* load_template(const std::string& relative_path);
  // Builds an object tree from JSON without adding it anywhere (fields with references are set
  // when finish() runs).
  std::shared_ptr<SceneObject> build(const nlohmann::json& j, const std::string& where);
  // Sets every pending configured field; references resolve against the scene and templates.
  void finish();

  const std::vector<SceneObject*>& catalogue() const { return catalogue_; }

 private:
  struct Pending {
    Component* component;
    SceneObject* owner;
    nlohmann::json fields;
    std::string where;
  };
  nlohmann::json read_json(const std::string& relative_path) const;
  nlohmann::json read_scene_file(const std::string& relative_path) const;
  void load_templates_of(const nlohmann::json& scene, const std::string& relative_path);
  // A world file's objects, built, and its template copies, waiting until every field is set.
  struct Placed {
    std::shared_ptr<SceneObject> tree;  // null for a template copy
    nlohmann::json copy;                // the entry of a template copy
    std::string parent;
    std::string where;
  };
  void load_world_folder(const std::string& folder, std::vector<Placed>& out);
  SceneObject* parent_of(const Placed& p) const;
  nlohmann::json expand(const nlohmann::json& j, int depth) const;

  const Resources& res_;
  Scene& scene_;
  ComponentRegistry& registry_;
  std::vector<Pending> pending_;
  std::vector<SceneObject*> catalogue_;
};

// Sets the configured fields of `c` from a JSON object (the visitor the loader uses). Unknown
// keys are reported through `unknown` (may be null).
void apply_fields(Component& c, const nlohmann::json& fields, Scene& scene, SceneObject* owner,
                  const std::vector<SceneObject*>& catalogue, std::vector<std::string>* unknown);

// Reads a colour: [r,g,b], [r,g,b,a] (0..1) or "#rrggbb" / "#rrggbbaa".
bool parse_color(const nlohmann::json& j, Color& out);

}  // namespace gy
