#include <gtest/gtest.h>

#include "platform/core/scene.h"

using namespace gy;

namespace {

// Records every delivery of "ping" into a shared log; optionally detaches a child when it hears it.
struct Recorder : ComponentOf<Recorder> {
  GY_COMPONENT_NAME("recorder")
  std::vector<std::string>* log = nullptr;
  std::string detach_child;   // detach this child of its own object when pinged
  std::string detach_sibling; // detach this sibling path (from the parent) when pinged
  static void handlers(Handlers<Recorder>& h) { h.on("ping", &Recorder::ping); }
  void ping() {
    log->push_back(obj().name);
    if (!detach_child.empty())
      if (auto* c = obj().find(detach_child)) c->set_parent(nullptr);
    if (!detach_sibling.empty() && obj().parent())
      if (auto* c = obj().parent()->find(detach_sibling)) c->set_parent(nullptr);
  }
};

struct Lifecycle : ComponentOf<Lifecycle> {
  GY_COMPONENT_NAME("lifecycle")
  std::vector<std::string>* log = nullptr;
  explicit Lifecycle(std::vector<std::string>* l = nullptr) : log(l) {}
  void on_create() override { log->push_back("create " + obj().name); }
  void start() override { log->push_back("start " + obj().name); }
  void update(float) override { log->push_back("update " + obj().name); }
  void on_destroy() override { log->push_back("destroy " + obj().name); }
};

// Moves its own object below `target` while being served.
struct Mover : ComponentOf<Mover> {
  GY_COMPONENT_NAME("mover")
  SceneObject* target = nullptr;
  static void handlers(Handlers<Mover>& h) { h.on("ping", &Mover::ping); }
  void ping() { obj().set_parent(target); }
};

struct Tree {
  std::vector<std::string> log;  // declared first: it outlives the scene
  Scene scene;
  SceneObject* make(const std::string& name, SceneObject* parent) {
    auto* o = scene.create(name, parent);
    o->add<Recorder>()->log = &log;
    return o;
  }
};

}  // namespace

TEST(SceneBroadcast, DepthFirstPreOrderOncePerObject) {
  Tree t;
  auto* root = t.make("root", nullptr);
  auto* a = t.make("a", root);
  t.make("a1", a);
  t.make("a2", a);
  t.make("b", root);
  root->broadcast("ping");
  EXPECT_EQ(t.log, (std::vector<std::string>{"root", "a", "a1", "a2", "b"}));
}

TEST(SceneBroadcast, ChildrenAreListedAfterTheParentIsServed) {
  // Cases: which detach happens in a handler, and who hears the broadcast.
  struct Case {
    const char* what;
    const char* detacher;
    std::string Recorder::*field;
    const char* target;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      // A parent that detaches its child before its children are listed: the child is skipped.
      {"parent detaches child", "a", &Recorder::detach_child, "a1", {"root", "a", "a2", "b"}},
      // A child detaching a later sibling after the parent's children were listed: it still hears.
      {"sibling detaches sibling", "a", &Recorder::detach_sibling, "b", {"root", "a", "a1", "a2", "b"}},
  };
  for (const auto& c : cases) {
    Tree t;
    auto* root = t.make("root", nullptr);
    auto* a = t.make("a", root);
    t.make("a1", a);
    t.make("a2", a);
    t.make("b", root);
    a->get<Recorder>()->*c.field = c.target;
    root->broadcast("ping");
    EXPECT_EQ(t.log, c.heard) << c.what;
  }
}

TEST(SceneBroadcast, ReparentedIntoLaterSubtreeIsServedOnce) {
  Tree t;
  auto* root = t.make("root", nullptr);
  auto* a = t.make("a", root);
  auto* b = t.make("b", root);
  // While being served, "a" moves itself below "b": "b" then lists it, but it heard the message once.
  a->add<Mover>()->target = b;
  root->broadcast("ping");
  EXPECT_EQ(t.log, (std::vector<std::string>{"root", "a", "b"}));
}

TEST(SceneMessages, InactiveObjectsAndMissingReceiversAreSkipped) {
  Tree t;
  auto* root = t.make("root", nullptr);
  auto* hidden = t.make("hidden", root);
  t.make("under", hidden);
  hidden->set_active(false);
  root->broadcast("ping");
  root->send("nobody-handles-this", 3);
  EXPECT_EQ(t.log, (std::vector<std::string>{"root"}));
}

TEST(SceneLifecycle, CreationStartTicksAndRemovalAtEndOfFrame) {
  std::vector<std::string> log;  // outlives the scene, whose end still destroys "hidden"
  Scene scene;
  auto* a = scene.create("a");
  a->add<Lifecycle>(&log);
  auto* hidden = scene.create("hidden");
  hidden->set_active(false);
  hidden->add<Lifecycle>(&log);
  scene.frame(0.1f);
  scene.remove(a);
  EXPECT_NE(scene.find("a"), nullptr) << "removal waits for the end of the frame";
  scene.frame(0.1f);
  EXPECT_EQ(scene.find("a"), nullptr);
  hidden->set_active(true);  // created on first activation
  EXPECT_EQ(log, (std::vector<std::string>{"create a", "start a", "update a", "update a", "destroy a",
                                           "create hidden"}));
}

// A piece of a spawned tree that throws itself off to the world root while it is being made.
// (A copy's working fields start from the defaults, so the log it writes to is the test's one.)
std::vector<std::string> thrown_log;
struct ThrowOff : ComponentOf<ThrowOff> {
  GY_COMPONENT_NAME("throw_off")
  void on_create() override {
    thrown_log.push_back("create " + obj().name);
    obj().set_parent(nullptr);
  }
};

TEST(SceneLifecycle, AChildThatMovesAwayWhileBeingMadeSkipsNoSibling) {
  std::vector<std::string>& log = thrown_log;
  log.clear();
  Scene scene;
  auto templ = std::make_shared<SceneObject>("remains");
  for (const char* n : {"head", "arm", "leg"}) {
    auto piece = std::make_shared<SceneObject>(n);
    piece->add<ThrowOff>();
    piece->set_parent(templ.get(), false);
  }
  scene.spawn(*templ, Vec3(0), Quat(1, 0, 0, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"create head", "create arm", "create leg"}));
  EXPECT_NE(scene.find_root("leg"), nullptr);
}

TEST(SceneLookup, TagsPathsAndTemplates) {
  Scene scene;
  auto* gui = scene.create("GUI");
  gui->tag = "GUI";
  auto* panel = scene.create("constructor", gui);
  scene.create("elements", panel)->tag = "palette";
  EXPECT_EQ(scene.find("GUI/constructor/elements"), scene.find_with_tag("palette"));
  EXPECT_EQ(gui->find("constructor/missing"), nullptr);

  auto templ = std::make_shared<SceneObject>("wheel");
  auto rim = std::make_shared<SceneObject>("owheel");
  templ->add<Recorder>();
  rim->set_local_position({1, 0, 0});
  scene.add_template(templ);
  rim->set_parent(templ.get(), false);
  auto* w = scene.spawn(*scene.template_named("wheel"), {0, 2, 0}, euler(0, 90, 0), panel);
  EXPECT_EQ(w->name, "wheel");
  EXPECT_NE(w->get<Recorder>(), nullptr);
  ASSERT_NE(w->find("owheel"), nullptr);
  const Vec3 p = w->find("owheel")->position();
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, -1, 1e-5);  // +90 about y turns +x into -z
}

TEST(SceneIndex, PreOrderOfActiveObjectsOnly) {
  Scene scene;
  auto* root = scene.create("root");
  scene.create("joint", root);
  auto* block = scene.create("box", root);
  auto* off = scene.create("off", block);
  scene.create("under_off", off);
  scene.create("joint", block);
  scene.create("wheel", root);
  off->set_active(false);
  std::vector<std::string> names;
  for (auto* o : scene_index(*root)) names.push_back(o->name);
  EXPECT_EQ(names, (std::vector<std::string>{"root", "joint", "box", "joint", "wheel"}));
}

TEST(SceneHierarchy, ReparentKeepsWorldPose) {
  Scene scene;
  auto* a = scene.create("a");
  a->set_pose({1, 2, 3}, euler(0, 90, 0));
  auto* b = scene.create("b");
  b->set_pose({5, 0, 0}, euler(30, 0, 10));
  const Vec3 wp = b->position();
  const Quat wr = b->rotation();
  b->set_parent(a);
  EXPECT_LT(glm::length(b->position() - wp), 1e-5);
  EXPECT_LT(angle_between(b->rotation(), wr), 1e-2);
  b->set_parent(a->parent());  // back to the roots
  EXPECT_LT(glm::length(b->position() - wp), 1e-5);
}
