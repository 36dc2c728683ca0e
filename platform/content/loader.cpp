/*
 * Builds scene objects from JSON content files in two passes. The first pass expands includes,
 * makes each object tree and its components, and queues every component's JSON instead of reading
 * it. The second pass, finish(), hands each queued entry to the component's fields() through a
 * reader that matches JSON members by name and turns texts such as "tag:x" into objects. Those
 * references are looked up in the scene, so trees must be adopted before finish() runs, and
 * template copies are cloned after it. Bad content throws a ContentError whose message starts from
 * the file and object path.
 */
#include "platform/content/loader.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/storage/files.h"

namespace gy {

using nlohmann::json;

namespace {

// Writes `out` only when all three elements are numbers, so on failure the caller's value stays as
// it was. Callers count on this to keep a field's default.
bool parse_vec3(const json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int i = 0; i < 3; ++i)
    if (!j[i].is_number()) return false;
  out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
  return true;
}

// Null means two things here: an empty text, which asks for no object, or a reference that matched
// nothing. JsonFieldReader::resolve() tells them apart by looking at the text again. "self" and
// "child:" are relative to the owner, the other prefixes to the whole scene.
SceneObject* resolve_ref(const std::string& s, Scene& scene, SceneObject* owner) {
  if (s.empty()) return nullptr;
  if (s == "self") return owner;
  // Gives the rest of the text after the prefix, or nothing when it does not match: "tag:enemy"
  // tested with "tag:" gives "enemy".
  auto after = [&](const char* prefix) -> std::optional<std::string> {
    const size_t n = std::char_traits<char>::length(prefix);
    if (s.compare(0, n, prefix) == 0) return s.substr(n);
    return std::nullopt;
  };
  if (auto v = after("template:")) return scene.template_named(*v);
  if (auto v = after("path:")) return scene.find(*v);
  if (auto v = after("child:")) return owner ? owner->find(*v) : nullptr;
  if (auto v = after("tag:")) return scene.find_with_tag(*v);
  return nullptr;
}

// A whole number that fits an int (a fraction is cut off, as the scene files have always been read).
bool to_int(const json& j, int& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  // The range is tested on the double because converting one that does not fit an int is undefined
  // behaviour. Inside the range the cast cuts towards zero: 3.9 gives 3 and -3.9 gives -3.
  if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX) return false;
  out = static_cast<int>(d);
  return true;
}

// An optional member of an object, of the type asked for; a member of another type is an error
// that names the object and the member.
std::string text_member(const json& j, const char* key, const std::string& otherwise, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return otherwise;
  if (!it->is_string()) throw ContentError{where + ": \"" + key + "\" must be a text"};
  return it->get<std::string>();
}

// Sets a component's members from one JSON object while the component names them in fields(). A
// member absent from the JSON keeps its default. One of the wrong type also keeps it, and is noted
// in `errors` rather than thrown, so the visit always goes through the remaining fields.
class JsonFieldReader : public FieldVisitor {
 public:
  JsonFieldReader(const json& j, Scene& scene, SceneObject* owner, const std::vector<SceneObject*>& catalogue)
      : j_(j), scene_(scene), owner_(owner), catalogue_(catalogue) {}

  // Names that were both asked for and present, even if their value was bad. apply_fields()
  // reports the JSON members not in this set as unknown, so a mistyped field is not reported
  // twice.
  std::set<std::string> seen;
  std::vector<std::string> errors;

  void field(const char* n, bool& v) override {
    if (auto* x = find(n)) {
      // Numbers are taken as well: 0 is false and anything else, such as 0.5, is true.
      if (x->is_boolean()) v = x->get<bool>();
      else if (x->is_number()) v = x->get<double>() != 0;
      else bad(n);
    }
  }
  void field(const char* n, int& v) override {
    if (auto* x = find(n)) to_int(*x, v) ? void() : bad(n);
  }
  void field(const char* n, float& v) override {
    if (auto* x = find(n)) {
      if (x->is_number()) v = x->get<float>();
      else if (x->is_string() && x->get<std::string>() == "inf") v = std::numeric_limits<float>::infinity();
      else bad(n);
    }
  }
  void field(const char* n, std::string& v) override {
    if (auto* x = find(n)) x->is_string() ? void(v = x->get<std::string>()) : bad(n);
  }
  void field(const char* n, Vec2& v) override {
    if (auto* x = find(n)) {
      if (x->is_array() && x->size() == 2 && (*x)[0].is_number() && (*x)[1].is_number())
        v = Vec2((*x)[0].get<float>(), (*x)[1].get<float>());
      else
        bad(n);
    }
  }
  void field(const char* n, Vec3& v) override {
    if (auto* x = find(n)) parse_vec3(*x, v) ? void() : bad(n);
  }
  void field(const char* n, Color& v) override {
    if (auto* x = find(n)) parse_color(*x, v) ? void() : bad(n);
  }
  void field(const char* n, ObjRef& v) override {
    if (auto* x = find(n)) {
      // JSON null clears the reference without an error. A text that finds nothing also leaves a
      // null reference, but resolve() records an error for it.
      if (x->is_null()) v = ObjRef();
      else if (x->is_string()) v = ObjRef(resolve(x->get<std::string>(), n));
      else bad(n);
    }
  }
  void field(const char* n, std::vector<int>& v) override {
    list(n, v, [](const json& e, int& o) { return to_int(e, o); });
  }
  void field(const char* n, std::vector<float>& v) override {
    list(n, v, [](const json& e, float& o) {
      if (!e.is_number()) return false;
      o = e.get<float>();
      return true;
    });
  }
  void field(const char* n, std::vector<std::string>& v) override {
    list(n, v, [](const json& e, std::string& o) {
      if (!e.is_string()) return false;
      o = e.get<std::string>();
      return true;
    });
  }
  void field(const char* n, std::vector<Color>& v) override { list(n, v, [](const json& e, Color& o) {
      return parse_color(e, o); }); }
  void field(const char* n, std::vector<Vec3>& v) override { list(n, v, [](const json& e, Vec3& o) {
      return parse_vec3(e, o); }); }
  void field(const char* n, std::vector<ObjRef>& v) override {
    auto* x = find(n);
    if (!x) return;
    // The bare text "catalogue" stands for every catalogue template, in catalogue order. The
    // reader runs only in the second pass, after the catalogue has been loaded, so the list is
    // complete by then.
    if (x->is_string() && x->get<std::string>() == "catalogue") {
      v.assign(catalogue_.begin(), catalogue_.end());
      return;
    }
    list(n, v, [&](const json& e, ObjRef& o) {
      if (e.is_null()) { o = ObjRef(); return true; }
      if (!e.is_string()) return false;
      o = ObjRef(resolve(e.get<std::string>(), n));
      return true;
    });
  }

 private:
  // Every typed overload looks its member up here, which is what keeps `seen` right. An overload
  // that read j_ directly would have its field reported as unknown.
  const json* find(const char* n) {
    auto it = j_.find(n);
    if (it == j_.end()) return nullptr;
    seen.insert(n);
    return &*it;
  }
  void bad(const char* n) { errors.push_back(std::string("field \"") + n + "\" has the wrong type"); }
  SceneObject* resolve(const std::string& s, const char* n) {
    SceneObject* o = resolve_ref(s, scene_, owner_);
    if (!o && !s.empty()) errors.push_back(std::string("field \"") + n + "\": nothing found for \"" + s + "\"");
    return o;
  }
  // Converts into a separate vector and moves it over at the end, so a single bad element leaves
  // the old list whole. For [1, 2, "x"] read as ints, `v` is unchanged and one error is recorded.
  template <class T, class F>
  void list(const char* n, std::vector<T>& v, F each) {
    auto* x = find(n);
    if (!x) return;
    if (!x->is_array()) return bad(n);
    std::vector<T> out(x->size());
    for (size_t i = 0; i < x->size(); ++i)
      if (!each((*x)[i], out[i])) return bad(n);
    v = std::move(out);
  }

  // Held by reference, so the JSON and the catalogue must outlive the reader.
  const json& j_;
  Scene& scene_;
  SceneObject* owner_;
  const std::vector<SceneObject*>& catalogue_;
};

}  // namespace

// Takes [r, g, b] or [r, g, b, a] as plain numbers with no range check, or "#rrggbb" or
// "#rrggbbaa" in hex. `out` is written only on success.
bool parse_color(const json& j, Color& out) {
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (auto& e : j)
      if (!e.is_number()) return false;
    out = Color{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
  }
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 255, so the six-digit form is opaque. "#ff8000" gives 255, 128, 0, 255,
    // which becomes about 1, 0.502, 0, 1.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      const std::string part = s.substr(1 + 2 * i, 2);
      char* end = nullptr;
      v[i] = static_cast<unsigned>(std::strtoul(part.c_str(), &end, 16));
      // strtoul stops at the first character it cannot use, so for "8g" `end` is one short of the
      // pair and the colour is refused.
      if (end != part.c_str() + 2) return false;
    }
    out = Color{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
  }
  return false;
}

// Problems are gathered in `unknown` when it is given and dropped when it is null. In both cases
// the fields that could be read are set.
void apply_fields(Component& c, const json& fields, Scene& scene, SceneObject* owner,
                  const std::vector<SceneObject*>& catalogue, std::vector<std::string>* unknown) {
  json own = fields;
  if (own.is_object()) {
    // Removes only the member that names the component's kind. With {"component": "A", "type": 2},
    // "type" is a real field and has to reach the reader; without "component", "type" is the kind
    // and would otherwise be reported as unknown.
    if (own.contains("component"))
      own.erase("component");
    else
      own.erase("type");
  }
  JsonFieldReader r(own, scene, owner, catalogue);
  c.fields(r);
  // "enabled" belongs to every component and is read here, not by the reader, so the check for
  // unknown fields has to skip it.
  auto enabled = fields.find("enabled");
  if (unknown) {
    for (auto& e : r.errors) unknown->push_back(e);
    for (auto it = own.begin(); it != own.end(); ++it)
      if (it.key() != "enabled" && !r.seen.count(it.key()))
        unknown->push_back("unknown field \"" + it.key() + "\"");
    if (enabled != fields.end() && !enabled->is_boolean()) unknown->push_back("field \"enabled\" has the wrong type");
  }
  if (enabled != fields.end() && enabled->is_boolean()) c.enabled = enabled->get<bool>();
}

ContentLoader::ContentLoader(const Resources& res, Scene& scene, ComponentRegistry& registry)
    : res_(res), scene_(scene), registry_(registry) {}

json ContentLoader::read_json(const std::string& rel) const {
  auto text = res_.read_text(rel);
  if (!text) throw ContentError{"cannot read content file " + res_.path(rel).string()};
  try {
    return json::parse(*text);
  } catch (const json::exception& e) {
    throw ContentError{"content file " + rel + " is not valid JSON: " + e.what()};
  }
}

// Resolves "include" on this object only; nested children get their turn when build() reaches
// them. The included file is expanded first, so a chain of includes is merged from its far end
// towards this object.
json ContentLoader::expand(const json& j, int depth) const {
  // Depths 0 to 32 are accepted. A file that includes itself ends in this error instead of
  // recursing until the stack runs out.
  if (depth > 32) throw ContentError{"content includes nest too deeply"};
  if (!j.is_object()) return j;
  json out = j;
  if (auto it = j.find("include"); it != j.end()) {
    if (!it->is_string()) throw ContentError{"\"include\" must name a content file"};
    json base = expand(read_json(it->get<std::string>()), depth + 1);
    if (!base.is_object()) throw ContentError{"included file " + it->get<std::string>() + " is not an object"};
    // The including object wins, member by member, with no deep merge. A base with "name" and
    // "tag" overlaid by a new "tag" keeps its name, but a "components" list here replaces the
    // base's whole list.
    for (auto m = j.begin(); m != j.end(); ++m)
      if (m.key() != "include") base[m.key()] = m.value();
    out = base;
  }
  return out;
}

// Makes the object, its components and, by recursion, its children, without adding anything to the
// scene. Names, pose and flags are set at once; component fields wait in pending_ until finish().
std::shared_ptr<SceneObject> ContentLoader::build(const json& jin, const std::string& where) {
  json j;
  try {
    j = expand(jin, 0);
  } catch (const ContentError& e) {
    throw ContentError{where + ": " + e.message};
  }
  if (!j.is_object()) throw ContentError{where + ": an object must be a JSON object"};
  auto o = std::make_shared<SceneObject>(text_member(j, "name", "object", where));
  // The path grows with each level, so a nested error reads like "file.json/tank/wheel: bad
  // scale".
  const std::string here = where + "/" + o->name;
  o->tag = text_member(j, "tag", "", here);
  if (auto it = j.find("layer"); it != j.end() && !to_int(*it, o->layer))
    throw ContentError{here + ": \"layer\" must be a whole number"};
  Vec3 v;
  if (auto it = j.find("position"); it != j.end()) {
    if (!parse_vec3(*it, v)) throw ContentError{here + ": bad position"};
    o->set_local_position(v);
  }
  if (auto it = j.find("rotation"); it != j.end()) {
    if (!parse_vec3(*it, v)) throw ContentError{here + ": bad rotation"};
    o->set_local_euler(v);
  }
  if (auto it = j.find("scale"); it != j.end()) {
    if (it->is_number()) v = Vec3(it->get<float>());
    else if (!parse_vec3(*it, v)) throw ContentError{here + ": bad scale"};
    o->set_local_scale(v);
  }
  if (auto it = j.find("active"); it != j.end()) {
    if (!it->is_boolean()) throw ContentError{here + ": \"active\" must be true or false"};
    if (!it->get<bool>()) o->set_active(false);
  }
  if (auto it = j.find("in_record"); it != j.end()) {
    if (!it->is_boolean()) throw ContentError{here + ": \"in_record\" must be true or false"};
    o->in_record = it->get<bool>();
  }
  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) throw ContentError{here + ": components must be a list"};
    for (auto& cj : *it) {
      if (!cj.is_object()) throw ContentError{here + ": a component must be a JSON object"};
      // A component whose own fields include "type" names its kind under "component" instead.
      const char* key = cj.contains("component") ? "component" : "type";
      const std::string type = text_member(cj, key, "", here);
      if (type.empty()) throw ContentError{here + ": a component without a type"};
      auto c = registry_.make(type);
      if (!c) throw ContentError{here + ": unknown component type \"" + type + "\""};
      Component* raw = o->add_component(std::move(c));
      // Fields wait because a reference may name an object that is not built or adopted yet. The
      // entry holds raw pointers, so the tree has to stay alive until finish() has run.
      pending_.push_back({raw, o.get(), cj, here});
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) throw ContentError{here + ": children must be a list"};
    for (auto& ch : *it) {
      auto child = build(ch, here);
      child->set_parent(o.get(), false);
    }
  }
  return o;
}

// Applies the fields of every component built so far, those of templates included. The queue is
// emptied before the work starts, so after an error nothing is applied a second time by a later
// call.
void ContentLoader::finish() {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& p : pending) {
    std::vector<std::string> problems;
    apply_fields(*p.component, p.fields, scene_, p.owner, catalogue_, &problems);
    // The first problem throws and ends the load, with a message such as "file.json/tank
    // [AudioSource]: unknown field "volum"".
    for (auto& e : problems)
      throw ContentError{p.where + " [" + p.component->type_name() + "]: " + e};
  }
}

// The pointer is taken before the move, which leaves `t` empty. The template's component fields
// are still unset on return; finish() fills them in.
SceneObject* ContentLoader::load_template(const std::string& rel) {
  auto t = build(read_json(rel), rel);
  SceneObject* raw = t.get();
  scene_.add_template(std::move(t));
  return raw;
}

namespace {
// A member that must be a list of texts, or absent.
std::vector<std::string> text_list(const json& j, const char* key, const std::string& where) {
  std::vector<std::string> out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  if (!it->is_array()) throw ContentError{where + ": \"" + key + "\" must be a list of texts"};
  for (auto& e : *it) {
    if (!e.is_string()) throw ContentError{where + ": \"" + key + "\" must be a list of texts"};
    out.push_back(e.get<std::string>());
  }
  return out;
}
}  // namespace

json ContentLoader::read_scene_file(const std::string& rel) const {
  json j = read_json(rel);
  if (!j.is_object()) throw ContentError{rel + ": a scene must be a JSON object"};
  return j;
}

// Adds the catalogue's templates to catalogue_ in the order of the "blocks" list. A block "wheel"
// without a "folder" member is read from "catalogue/wheel.json".
void ContentLoader::load_templates_of(const json& j, const std::string& rel) {
  for (auto& t : text_list(j, "templates", rel)) load_template(t);
  if (auto it = j.find("catalogue"); it != j.end()) {
    if (!it->is_string()) throw ContentError{rel + ": \"catalogue\" must name a content file"};
    const std::string order_file = it->get<std::string>();
    const json order = read_json(order_file);
    // Tested here because text_list() takes a missing member for an empty list, which would pass
    // as an empty catalogue.
    if (!order.is_object() || !order.contains("blocks"))
      throw ContentError{order_file + ": the catalogue order needs a list \"blocks\""};
    const std::string dir = text_member(order, "folder", "catalogue", order_file);
    for (auto& name : text_list(order, "blocks", order_file)) catalogue_.push_back(load_template(dir + "/" + name + ".json"));
  }
}

void ContentLoader::load_templates(const std::string& rel) { load_templates_of(read_scene_file(rel), rel); }

// Reads each .json file directly inside the folder. Ordinary entries are built now and stored as a
// tree; entries with "template" are kept as JSON, since a copy can be made only once its
// template's fields are set.
void ContentLoader::load_world_folder(const std::string& folder, std::vector<Placed>& out) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(res_.path(folder), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json")
      files.push_back(folder + "/" + it->path().filename().string());
  // A failed increment also ends the loop, so the error is tested after it; otherwise half a
  // folder would pass for a whole one.
  if (ec) throw ContentError{"cannot list the world folder " + res_.path(folder).string() + ": " + ec.message()};
  // Directory order is unspecified, so sorting makes every load place objects in the same order.
  // The comparison is textual: "10.json" comes before "2.json".
  std::sort(files.begin(), files.end());
  for (auto& rel : files) {
    const json w = read_json(rel);
    if (!w.is_object()) throw ContentError{rel + ": a world file must be a JSON object"};
    for (auto& t : text_list(w, "templates", rel)) load_template(t);
    const std::string parent = text_member(w, "parent", "world", rel);
    auto it = w.find("objects");
    if (it == w.end()) continue;
    if (!it->is_array()) throw ContentError{rel + ": \"objects\" must be a list"};
    for (auto& oj : *it) {
      if (oj.is_object() && oj.contains("template")) {
        if (!oj["template"].is_string()) throw ContentError{rel + ": \"template\" must name an object template"};
        out.push_back({nullptr, oj, parent, rel});
      } else {
        out.push_back({build(oj, rel), json(), parent, rel});
      }
    }
  }
}

// Looks in the live scene, so the parent must already be adopted: a root of the scene file, say,
// or an object placed by an earlier world entry.
SceneObject* ContentLoader::parent_of(const Placed& p) const {
  SceneObject* parent = scene_.find(p.parent);
  if (!parent) throw ContentError{p.where + ": the parent \"" + p.parent + "\" is not in the scene"};
  return parent;
}

namespace {
// A template copy's own name, tag and pose from its world-file entry.
void place_copy(SceneObject& o, const json& j, const std::string& where) {
  // Indexing a const object needs the key to exist; load_world_folder() has already checked that
  // "template" is there and is a text.
  const std::string here = where + "/" + j["template"].get<std::string>();
  o.name = text_member(j, "name", o.name, here);
  o.tag = text_member(j, "tag", o.tag, here);
  Vec3 v;
  if (auto it = j.find("position"); it != j.end()) {
    if (!parse_vec3(*it, v)) throw ContentError{here + ": bad position"};
    o.set_local_position(v);
  }
  if (auto it = j.find("rotation"); it != j.end()) {
    if (!parse_vec3(*it, v)) throw ContentError{here + ": bad rotation"};
    o.set_local_euler(v);
  }
  if (auto it = j.find("scale"); it != j.end()) {
    if (it->is_number()) v = Vec3(it->get<float>());
    else if (!parse_vec3(*it, v)) throw ContentError{here + ": bad scale"};
    o.set_local_scale(v);
  }
  if (auto it = j.find("active"); it != j.end()) {
    if (!it->is_boolean()) throw ContentError{here + ": \"active\" must be true or false"};
    // Both values are passed on, unlike in build(), so an entry can switch a copy on as well as
    // off.
    o.set_active(it->get<bool>());
  }
  // Anything else is refused, so "components" or "children" written on a copy gives an error
  // instead of being silently ignored.
  for (auto m = j.begin(); m != j.end(); ++m)
    if (m.key() != "template" && m.key() != "name" && m.key() != "tag" && m.key() != "position" &&
        m.key() != "rotation" && m.key() != "scale" && m.key() != "active")
      throw ContentError{here + ": a template copy has no member \"" + m.key() + "\""};
}
}  // namespace

// Everything is read and built before the scene's objects are touched: templates first, then the
// scene file's own objects, then the world folder.
void ContentLoader::load_scene(const std::string& rel) {
  const json j = read_scene_file(rel);
  load_templates_of(j, rel);
  std::vector<std::shared_ptr<SceneObject>> roots;
  if (auto it = j.find("objects"); it != j.end()) {
    if (!it->is_array()) throw ContentError{rel + ": \"objects\" must be a list"};
    for (auto& oj : *it) roots.push_back(build(oj, rel));
  }
  std::vector<Placed> placed;
  if (auto it = j.find("world"); it != j.end()) {
    if (!it->is_string()) throw ContentError{rel + ": \"world\" must name a content folder"};
    load_world_folder(it->get<std::string>(), placed);
  }
  // Every object joins the scene and every field is set before any component is created, so that
  // creation can find any object by tag or path.
  scene_.set_creation_suspended(true);
  try {
    for (auto& r : roots) scene_.adopt(r);
    for (auto& p : placed)
      if (p.tree) scene_.adopt(p.tree, parent_of(p));
    // Runs after the adoptions because "path:" and "tag:" search the scene. Template copies join
    // later, so a field set here cannot refer to one of them.
    finish();
    // Copies last: a copy takes its template's fields, which are set only now.
    for (auto& p : placed) {
      if (p.tree) continue;
      SceneObject* templ = scene_.template_named(p.copy["template"].get<std::string>());
      if (!templ)
        throw ContentError{p.where + ": no object template \"" + p.copy["template"].get<std::string>() + "\""};
      auto copy = templ->clone();
      place_copy(*copy, p.copy, p.where);
      scene_.adopt(copy, parent_of(p));
    }
  } catch (...) {
    // Suspension has to be lifted on this way out too, or the scene would stay suspended after a
    // failed load.
    scene_.set_creation_suspended(false);
    throw;
  }
  scene_.set_creation_suspended(false);
  // Reached only when the whole load succeeded, and goes through the roots in the order the file
  // lists them.
  for (auto& r : roots) scene_.create_components(r.get());
}

}  // namespace gy
