// Copies of templates, class handler tables, ticks on demand and the cached active state.
#include <gtest/gtest.h>

#include <random>

#include "platform/core/scene.h"

using namespace gy;

namespace {

// A block-like component: configured references (to its own child, to an outside object, to a
// list) and working state that no copy may inherit.
struct Holder : ComponentOf<Holder> {
  GY_COMPONENT_NAME("holder")
  ObjRef part;                // configured: usually a child of the template
  ObjRef outside;             // configured: something outside the template
  std::vector<ObjRef> parts;  // configured
  int power = 1;              // configured
  int hits = 0;               // working state
  SceneObject* found = nullptr;  // working state, set on creation
  static inline int tables_built = 0;
  static void handlers(Handlers<Holder>& h) {
    ++tables_built;
    h.on("Hit", &Holder::Hit);
  }
  void fields(FieldVisitor& f) override {
    f("part", part);
    f("outside", outside);
    f("parts", parts);
    f("power", power);
  }
  void on_create() override { found = part.get(); }
  void Hit(int n) { hits += n * power; }
};

// Template: "block" (Holder) with children "axle" and "axle/tyre".
struct BlockTemplate {
  Scene scene;
  SceneObject* world = scene.create("world");
  std::shared_ptr<SceneObject> block = std::make_shared<SceneObject>("block");
  SceneObject* axle;
  SceneObject* tyre;
  Holder* holder;

  BlockTemplate() {
    auto a = std::make_shared<SceneObject>("axle");
    a->set_parent(block.get(), false);
    axle = a.get();
    auto t = std::make_shared<SceneObject>("tyre");
    t->set_parent(axle, false);
    tyre = t.get();
    holder = block->add<Holder>();
    holder->part = tyre;
    holder->outside = world;
    holder->parts = {ObjRef(block.get()), ObjRef(axle), ObjRef(world), ObjRef()};
    holder->power = 3;
    holder->hits = 99;
    scene.add_template(block);
  }
};

}  // namespace

TEST(TemplateCopies, ReferencesIntoTheTreeFollowTheCopyOthersAreKept) {
  BlockTemplate t;
  std::vector<SceneObject*> copies;
  for (int i = 0; i < 3; ++i) copies.push_back(t.scene.spawn(*t.block, Vec3(float(i), 0, 0), Quat(1, 0, 0, 0)));
  // A copy of a copy: references follow the newest tree, never the template's or the first copy's.
  copies.push_back(t.scene.spawn(*copies[0], t.world));

  for (SceneObject* c : copies) {
    SCOPED_TRACE(c->name + " at " + std::to_string(c->position().x));
    auto* h = c->get<Holder>();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, t.holder);
    SceneObject* own_tyre = c->find("axle/tyre");
    ASSERT_NE(own_tyre, nullptr);
    EXPECT_EQ(h->part.get(), own_tyre);
    EXPECT_EQ(h->found, own_tyre) << "on creation already sees the remapped reference";
    EXPECT_EQ(h->outside.get(), t.world);
    ASSERT_EQ(h->parts.size(), 4u);
    EXPECT_EQ(h->parts[0].get(), c);
    EXPECT_EQ(h->parts[1].get(), c->find("axle"));
    EXPECT_EQ(h->parts[2].get(), t.world);
    EXPECT_EQ(h->parts[3].get(), nullptr);
    EXPECT_EQ(h->power, 3);
    EXPECT_EQ(h->hits, 0) << "working state starts fresh";
  }
  // Every copy is its own: the references of two copies never meet.
  EXPECT_NE(copies[0]->get<Holder>()->part.get(), copies[1]->get<Holder>()->part.get());
  EXPECT_NE(copies[0]->get<Holder>()->part.get(), copies[3]->get<Holder>()->part.get());
  EXPECT_EQ(t.holder->part.get(), t.tyre) << "the template is untouched";
}

TEST(TemplateCopies, CopiesTakeHandlersFromTheClassAndKeepEnabledAndActive) {
  BlockTemplate t;
  t.holder->enabled = false;
  t.axle->set_active(false);
  SceneObject* c = t.scene.spawn(*t.block);
  auto* h = c->get<Holder>();
  EXPECT_FALSE(h->enabled);
  EXPECT_FALSE(c->find("axle")->active_self());
  EXPECT_FALSE(c->find("axle/tyre")->active_in_hierarchy());
  EXPECT_EQ(h->handler_table(), t.holder->handler_table());
  c->send("Hit", 2);
  EXPECT_EQ(h->hits, 6);
  EXPECT_EQ(t.holder->hits, 99);
}

namespace {
// Derives from a component without naming itself: a copy would quietly be a `Holder`.
struct Unnamed : Holder {};
}  // namespace

TEST(TemplateCopies, AClassThatWouldBeCopiedAsItsBaseIsRefused) {
  auto t = std::make_shared<SceneObject>("t");
  t->add<Unnamed>();
  EXPECT_THROW(t->clone(), std::logic_error);
}

namespace {

struct Base : ComponentOf<Base> {
  GY_COMPONENT_NAME("base")
  std::string heard;
  static void handlers(Handlers<Base>& h) {
    h.on("A", &Base::A);
    h.on("B", &Base::B);
  }
  void A() { heard += "base A;"; }
  void B(const std::string& s) { heard += "base B " + s + ";"; }
};

// Takes its base's table and replaces one handler.
struct Derived : ComponentOf<Derived, Base> {
  GY_COMPONENT_NAME("derived")
  static void handlers(Handlers<Derived>& h) {
    h.inherit<Base>();
    h.on("B", &Derived::B2);
    h.on(MessageName{"C", "a name with its meaning"}, &Derived::C);
  }
  void B2(const Arg& a) { heard += "derived B " + a.as_string() + ";"; }
  void C(Vec3 v) { heard += "C " + std::to_string(int(v.y)) + ";"; }
};

struct Arguments : ComponentOf<Arguments> {
  GY_COMPONENT_NAME("arguments")
  std::vector<std::string> got;
  static void handlers(Handlers<Arguments>& h) {
    h.on("bool", &Arguments::b);
    h.on("int", &Arguments::i);
    h.on("float", &Arguments::f);
    h.on("string", &Arguments::s);
    h.on("object", &Arguments::o);
  }
  void b(bool v) { got.push_back(v ? "true" : "false"); }
  void i(int v) { got.push_back(std::to_string(v)); }
  void f(float v) { got.push_back(std::to_string(v)); }
  void s(std::string v) { got.push_back(v); }
  void o(SceneObject* v) { got.push_back(v ? v->name : "null"); }
};

}  // namespace

TEST(HandlerTables, OncePerClassWithInheritanceAndArgumentConversions) {
  Scene scene;
  const int before = Holder::tables_built;
  for (int i = 0; i < 5; ++i) scene.create("h" + std::to_string(i))->add<Holder>();
  EXPECT_LE(Holder::tables_built - before, 1) << "the class table is built once, not per instance";

  auto* o = scene.create("o");
  auto* d = o->add<Derived>();
  o->send("A");
  o->send("B", "x");
  o->send(MessageName{"C", ""}, Vec3(0, 7, 0));
  o->send("D");  // nobody answers: dropped without a sound
  EXPECT_EQ(d->heard, "base A;derived B x;C 7;");
  EXPECT_TRUE(d->handles("C"));
  EXPECT_FALSE(d->handles("D"));

  auto* a = scene.create("a")->add<Arguments>();
  a->obj().send("bool", 1);
  a->obj().send("int", 2.9f);
  a->obj().send("float", 3);
  a->obj().send("string", "four");
  a->obj().send("object", o);
  a->obj().send("object", "not an object");
  EXPECT_EQ(a->got, (std::vector<std::string>{"true", "2", "3.000000", "four", "o", "null"}));
}

TEST(MessageIds, ConstantsRuntimeStringsAndSpellingsAgree) {
  constexpr MessageName go{"go", "drive forward"};
  constexpr MessageId id = go;
  static_assert(id == MessageId("go") && id != MessageId("go_back"));
  EXPECT_EQ(MessageId(std::string("go")), id);
  EXPECT_EQ(MessageId::record("go").name(), "go");
  const Holder built;  // a class's table, and the names it answers, exist once one is built
  const auto names = handled_message_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "Hit"), names.end());
}

namespace {

struct Silent : ComponentOf<Silent> {
  GY_COMPONENT_NAME("silent")
  int starts = 0;
  void start() override { ++starts; }
};
struct Physics : ComponentOf<Physics> {
  GY_COMPONENT_NAME("physics")
  int ticks = 0;
  void fixed_update(float) override { ++ticks; }
};
// Ticks through a hook it inherits from a component base.
struct Inherits : ComponentOf<Inherits, Physics> {
  GY_COMPONENT_NAME("inherits")
};

}  // namespace

static_assert(ComponentOf<Silent>::class_ticks() == kTickNone);
static_assert(ComponentOf<Physics>::class_ticks() == kTickFixed);
static_assert(ComponentOf<Inherits, Physics>::class_ticks() == kTickFixed);

TEST(TicksOnDemand, ComponentsWithoutTicksStillStartOnceWhenTheyMayRun) {
  Scene scene;
  auto* o = scene.create("o");
  auto* silent = o->add<Silent>();
  silent->enabled = false;
  auto* inherits = o->add<Inherits>();
  scene.frame(0.02f);
  EXPECT_EQ(silent->starts, 0) << "a disabled component waits";
  EXPECT_EQ(inherits->ticks, 1);
  silent->enabled = true;
  scene.frame(0.02f);
  scene.frame(0.02f);
  EXPECT_EQ(silent->starts, 1);
  EXPECT_EQ(inherits->ticks, 3);
  o->set_active(false);
  scene.frame(0.02f);
  EXPECT_EQ(inherits->ticks, 3) << "an inactive object does not tick";
}

// The cached active state agrees with a walk up the tree after any mix of activations,
// re-parenting, adoption and copying.
TEST(ActiveState, CacheAgreesWithTheTreeAfterAnyChange) {
  Scene scene;
  std::vector<SceneObject*> all;
  for (int i = 0; i < 12; ++i) all.push_back(scene.create("o" + std::to_string(i), i ? all[(i - 1) / 2] : nullptr));
  auto walked = [](const SceneObject* o) {
    for (; o; o = o->parent())
      if (!o->active_self()) return false;
    return true;
  };
  std::mt19937 rng(7);
  for (int step = 0; step < 400; ++step) {
    SceneObject* a = all[rng() % all.size()];
    SceneObject* b = all[rng() % all.size()];
    switch (rng() % 4) {
      case 0: a->set_active(!a->active_self()); break;
      case 1: a->set_parent(rng() % 5 ? b : nullptr, rng() % 2); break;
      case 2: {
        all.push_back(scene.adopt(a->clone(), b));
        break;
      }
      case 3: a->add<Silent>(); break;
    }
    for (auto& r : scene.roots()) {
      std::vector<SceneObject*> stack{r.get()};
      while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        ASSERT_EQ(o->active_in_hierarchy(), walked(o)) << o->name << " after step " << step;
        for (auto& c : o->children()) stack.push_back(c.get());
      }
    }
    if (all.size() > 60) break;
  }
}
