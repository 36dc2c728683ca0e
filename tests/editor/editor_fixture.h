/*
 * Gives a test its own directories, services and scene, and takes them down again. The usual order
 * is to construct the fixture, store settings and machine files, call build() once, then alternate
 * messages to cam with frames(). What a start should see must be in place before build(), since
 * the editor already works on the store there. The root, gui, cam and editor pointers are null
 * until build() and are good only while the scene keeps its objects.
 */
#pragma once
// A small editor scene built in code: the interface objects the editor looks up, a root body with
// two anchors, and a three-entry catalogue (a free box, a locked wheel, a silver plate).
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "model/lang/localise.h"
#include "editor/constructor.h"
#include "editor/editor_components.h"
#include "editor/library.h"
#include "editor/menus.h"
#include "editor/painter.h"
#include "editor/shop.h"
#include "machine/custom_button.h"
#include "machine/wheel.h"
#include "model/catalogue/machine_capture.h"
#include "model/catalogue/menu_image.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy::test {

namespace fs = std::filesystem;

// The process id keeps test programs running side by side apart, and the counter does the same for
// calls within one process, even with equal names. An old directory that happens to have the same
// name is emptied first.
inline fs::path fresh_dir(const std::string& name) {
  static int n = 0;
  fs::path d = fs::temp_directory_path() / ("gy-editor-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

struct EditorFixture {
  fs::path data_dir;
  fs::path content_dir;
  // Declared before scene and so destroyed after it, because the scene is given a plain pointer to
  // these services.
  std::unique_ptr<Services> services;
  Scene scene;
  // The order is the palette order: 0 box, 1 wheel, 2 plate. editor->objs is filled in the same
  // order, so an index means the same entry in both.
  std::vector<std::shared_ptr<SceneObject>> catalogue;
  SceneObject* root = nullptr;
  SceneObject* gui = nullptr;
  SceneObject* cam = nullptr;
  constructor* editor = nullptr;

  // Pass the directory of an earlier fixture as data to play a later start on the same settings
  // and saves. The content directory is new for each fixture.
  explicit EditorFixture(const std::string& name, fs::path data = {}) {
    data_dir = data.empty() ? fresh_dir(name + "-data") : data;
    content_dir = fresh_dir(name + "-content");
    services = std::make_unique<Services>(Services::Options{data_dir, content_dir, false});
    scene.set_services(services.get());
  }
  // The state check reads the editor, so it must come before the scene is cleared. The data
  // directory is left in place so that another fixture can open it.
  ~EditorFixture() {
    check_state_moves();
    scene.clear();
    fs::remove_all(content_dir);
  }
  // Every state change the editor made is a row of its state table. Fixtures that end the scene
  // themselves call this first: the editor goes with the scene.
  void check_state_moves() {
    if (editor) {
      EXPECT_EQ(editor->unlisted_moves, 0) << "the editor changed state outside its table";
    }
    // Makes a second call do nothing: when a test has ended the scene itself, the destructor must
    // not read the editor again.
    editor = nullptr;
  }

  static std::shared_ptr<SceneObject> block(const std::string& name, int cat, bool free, bool silver, int cost) {
    auto t = std::make_shared<SceneObject>(name);
    auto* mi = t->add<menu_image>();
    mi->category_index = cat;
    mi->bayed = free;
    mi->silver = silver;
    mi->cost = cost;
    mi->my_id = cat;
    // The order of the children matters to custom buttons. Counting the root as 0, its anchors as
    // 1 and 2 and the first block as 3, this joint is 4 and owheel is 5, the index write_machine()
    // stores for a button.
    auto j = std::make_shared<SceneObject>("joint");
    j->set_local_position({0, 1, 0});
    j->set_parent(t.get(), false);
    auto sub = std::make_shared<SceneObject>("owheel");
    sub->set_parent(t.get(), false);
    // The wheel drives its moving part, so a control button can take it.
    if (name == "wheel") {
      t->add<wheel>();
      sub->tag = "wheel";
    }
    return t;
  }

  // Walks a slash-separated path from the given object and creates the parts that are missing.
  // "constructor/money/Text" takes three steps, and parts that already exist are reused, so asking
  // for the same path again gives the same object and no duplicate.
  SceneObject* path(SceneObject* from, const std::string& p) {
    SceneObject* cur = from;
    size_t start = 0;
    while (start <= p.size()) {
      const size_t slash = p.find('/', start);
      const std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      SceneObject* next = cur->find(part);
      if (!next) next = scene.create(part, cur);
      cur = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return cur;
  }

  // Builds the scene; the editor is created last, as the scene's main camera object.
  void build(bool write_default = true) {
    for (auto t : {block("box", 0, true, false, 0), block("wheel", 1, false, false, 40),
                   block("plate", 0, false, true, 0)}) {
      scene.add_template(t);
      catalogue.push_back(t);
    }
    // The lock is inactive in the template, so a palette button shows one only after the editor
    // turns it on.
    auto button = std::make_shared<SceneObject>("palette_button");
    auto lock = std::make_shared<SceneObject>("lock");
    lock->set_active(false);
    lock->set_parent(button.get(), false);
    std::make_shared<SceneObject>("cost")->set_parent(lock.get(), false);
    scene.add_template(button);
    auto cbutton = std::make_shared<SceneObject>("custom");
    cbutton->add<custom_button_component>();
    scene.add_template(cbutton);

    gui = scene.create("GUI");
    gui->tag = "GUI";
    for (const char* p : {"help_q", "mes", "mech_load_error", "menu_window", "recenter", "constructor/no_silver_skin",
                          "constructor/true_bay_element", "constructor/true_bay_silver_skin", "wats_new", "load_gui",
                          "new_helps", "controls", "constructor/money/Text"})
      path(gui, p);
    for (const char* c : kCategoryNames) path(gui, std::string("constructor/elements/") + c + "/buttons");
    // These start hidden, so shown() turning true later means the editor opened them. The other
    // objects made above stay active from the start.
    for (const char* p : {"help_q", "mes", "mech_load_error", "constructor/no_silver_skin", "wats_new", "new_helps",
                          "constructor/true_bay_element", "constructor/true_bay_silver_skin"})
      path(gui, p)->set_active(false);

    auto* loc = scene.create("localisation");
    loc->tag = "localize";
    auto* l = loc->add<localise>();
    l->English = {"zero", "Build", "Remove", "Share"};
    l->English_units = {"Box", "Wheel"};

    root = scene.create("root");
    root->tag = "Player";
    // The anchors become children 0 and 1 of the root, so loaded blocks start at child 2. Machine
    // files keep slots 1 and 2 for them.
    for (float x : {-1.0f, 1.0f}) scene.create("joint", root)->set_local_position({x, 0, 0});

    // Pass false when a test must load only what it saved itself, with no default to fall back on.
    if (write_default) write_machine(content_dir / "temp.rgm", {{"box", 0}, {"wheel", 0}});

    cam = scene.create("Main Camera");
    cam->tag = "MainCamera";
    editor = add_editor(*cam);
    for (auto& t : catalogue) editor->objs.push_back(ObjRef(t.get()));
    editor->button_example = scene.template_named("palette_button");
    editor->custom_button = scene.template_named("custom");
    // Comes after the catalogue and both templates are set, so the components find them filled in
    // when they are created.
    scene.create_components(cam);
  }

  // A machine of the root (with its two anchors) and blocks on the root: {name, device id}.
  void write_machine(const fs::path& file, const std::vector<std::pair<std::string, int>>& blocks,
                     std::vector<std::string> ids = {}, int buttons = 0) {
    // Slot 0 is the root, 1 and 2 are its anchors, and block i goes in slot 3 + i, so two blocks
    // give n = 5.
    nrbf::machine m;
    const int n = 3 + static_cast<int>(blocks.size());
    m.obj_count = n;
    m.object_tupe.emplace(n);
    m.block_id.emplace(n);
    for (auto* a : {&m.obj_pos_x, &m.obj_pos_y, &m.obj_pos_z, &m.obj_rot_x, &m.obj_rot_y, &m.obj_rot_z, &m.color_r,
                    &m.color_g, &m.color_b})
      a->emplace(n, 0.0f);
    // A parent index of 0 puts the blocks directly on the root.
    m.chaild_of.emplace(n, 0);
    (*m.object_tupe)[0] = nrbf::make_string("root");
    for (size_t i = 0; i < blocks.size(); ++i) {
      (*m.object_tupe)[3 + i] = nrbf::make_string(blocks[i].first);
      (*m.obj_pos_x)[3 + i] = static_cast<float>(i) + 2;
      // Ids are matched to blocks by position; blocks past the end of the list keep a null id.
      if (i < ids.size()) (*m.block_id)[3 + i] = nrbf::make_string(ids[i]);
    }
    for (int b = 0; b < buttons; ++b) {
      nrbf::CustomButton cb;
      cb.pos_x = 10.0f * b;
      cb.objs_indexies = std::vector<int32_t>{5};  // the first block's moving part
      cb.directs = std::vector<int32_t>{1};
      cb.ico = b;
      if (!m.buttons) m.buttons.emplace();
      m.buttons->push_back(cb);
    }
    m.custom_buttons_count = buttons;
    // A fatal failure here leaves only this function, and the calling test runs on without the
    // file.
    ASSERT_TRUE(nrbf::write_machine_file(file, m).ok());
  }

  // Only forms the path and creates nothing, so a test that writes before build() makes the saves1
  // directory first.
  fs::path save(const std::string& name) { return data_dir / "saves1" / (name + ".rgm"); }
  Settings& settings() { return services->settings(); }
  void frames(int n) { scene.run_frames(n, 1.0f / 60.0f); }
  // Lists block names in child order. Objects already marked for removal are skipped because they
  // can still be among the children after a new load has replaced them.
  std::vector<std::string> root_blocks() {
    std::vector<std::string> out;
    for (auto& c : root->children())
      if (c->name != "joint" && !c->removal_pending()) out.push_back(c->name);
    return out;
  }
  // Looks at the object's own flag only, so a child of a hidden parent can still count as shown. A
  // path that does not exist gives false.
  bool shown(const std::string& p) {
    SceneObject* o = gui->find(p);
    return o && o->active_self();
  }
};

}  // namespace gy::test
