// Engine core figures, one `name: value unit` line each: a named broadcast over a 1,000-object
// tree (every tenth object has a handler), the scene index of that tree, a send to one object
// that answers it, and the frame of a 1,000-block machine whose blocks carry the mix of
// components a real one does (a few drive blocks tick, the rest never do).
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"

using namespace gy;

namespace {

// The benchmark's own two messages; its stand-in blocks answer the machine's real ones.
constexpr std::string_view kPing = "Ping";
constexpr std::string_view kNoOneListens = "NoOneListens";
constexpr std::string_view kGo = msg::Forward;
constexpr std::string_view kNewParent = msg::Assemble;
constexpr std::string_view kDamage = msg::Damage;

struct Counter : ComponentOf<Counter> {
  GY_COMPONENT_NAME("Counter")
  long long hits = 0;
  static void handlers(Handlers<Counter>& h) { h.on(kPing, &Counter::Ping); }
  void Ping() { ++hits; }
};

// What a block carries that never ticks: its catalogue entry, its look, its collider, answering
// the assembly and damage messages.
struct BlockInfo : ComponentOf<BlockInfo> {
  GY_COMPONENT_NAME("BlockInfo")
  int id = 0;
  float health = 10;
  ObjRef part;
  static void handlers(Handlers<BlockInfo>& h) {
    h.on(kNewParent, &BlockInfo::NewParent);
    h.on(kDamage, &BlockInfo::Damage);
  }
  void fields(FieldVisitor& f) override {
    f("id", id);
    f("health", health);
    f("part", part);
  }
  void NewParent() {}
  void Damage(float d) { health -= d; }
};
struct Look : ComponentOf<Look> {
  GY_COMPONENT_NAME("Look")
  Color color{1, 1, 1, 1};
};
struct Shape : ComponentOf<Shape> {
  GY_COMPONENT_NAME("Shape")
  Vec3 size{1};
};
// A drive block: answers the controls and ticks every frame and physics step.
struct Drive : ComponentOf<Drive> {
  GY_COMPONENT_NAME("Drive")
  bool pressed = false;
  float speed = 0;
  static void handlers(Handlers<Drive>& h) { h.on(kGo, &Drive::go); }
  void go(bool p) { pressed = p; }
  void update(float dt) override { speed += pressed ? dt : -dt * 0.5f; }
  void fixed_update(float dt) override { speed *= 1 - dt * 0.01f; }
};

template <class F>
double micros_per_call(F&& f, int rounds) {
  for (int i = 0; i < rounds / 10; ++i) f();  // warm up
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

// The best of a few runs, so a busy neighbour on a shared host does not decide the figure.
template <class F>
double best_micros(F&& f, int rounds, int runs = 5) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) best = std::min(best, micros_per_call(f, rounds));
  return best;
}

}  // namespace

int main() {
  Scene scene;
  SceneObject* root = scene.create("root");
  // A machine-like tree: 1,000 objects, blocks of a body with anchors and parts below them.
  std::vector<SceneObject*> all{root};
  std::vector<Counter*> counters;
  for (int i = 1; i < 1000; ++i) {
    SceneObject* parent = all[static_cast<size_t>(i - 1) / 4];
    SceneObject* o = scene.create("o" + std::to_string(i), parent);
    if (i % 10 == 0) counters.push_back(o->add<Counter>());
    all.push_back(o);
  }
  scene.frame(0.02f);

  auto hits = [&] {
    long long n = 0;
    for (auto* c : counters) n += c->hits;
    return n;
  };
  const int rounds = 20000;
  const double bcast = best_micros([&] { root->broadcast(kPing); }, rounds);
  const double bcast_none = best_micros([&] { root->broadcast(kNoOneListens); }, rounds);
  size_t n = 0;
  const double index = best_micros([&] { n += scene_index(*root).size(); }, rounds);
  Counter* answering = counters.back();
  SceneObject* leaf = answering->object();
  const long long before = answering->hits;
  const double send = best_micros([&] { leaf->send(kPing); }, rounds * 50);
  const std::string runtime_name(kPing);
  const double send_string = best_micros([&] { leaf->send(runtime_name); }, rounds * 50);
  if (answering->hits == before || hits() == 0) {
    std::fprintf(stderr, "the handlers did not run: the figures mean nothing\n");
    return 1;
  }

  // The machine: 1,000 blocks below a root body, each with two anchors; every tenth is a drive.
  Scene machine_scene;
  SceneObject* body = machine_scene.create("root");
  int components = 0, ticking = 0;
  for (int i = 0; i < 1000; ++i) {
    SceneObject* block = machine_scene.create("block", body);
    block->add<BlockInfo>()->id = i;
    block->add<Look>();
    block->add<Shape>();
    components += 3;
    if (i % 10 == 0) {
      block->add<Drive>();
      ++components;
      ++ticking;
    }
    for (int a = 0; a < 2; ++a) {
      machine_scene.create("anchor", block)->add<Shape>();
      ++components;
    }
  }
  machine_scene.frame(0.02f);
  body->broadcast(kGo, true);
  // One physics step and one frame tick per frame, as at 50 frames a second.
  const double frame = best_micros([&] { machine_scene.frame(0.02f); }, 2000);
  const double bcast_machine = best_micros([&] { body->broadcast(kDamage, 0.0f); }, 2000);

  // Spawning a block: a template of a block with a part and two anchors, one reference to its
  // own part; each copy is removed again at the end of the frame.
  auto templ = std::make_shared<SceneObject>("block");
  templ->add<BlockInfo>();
  templ->add<Look>();
  templ->add<Shape>();
  auto part = std::make_shared<SceneObject>("part");
  part->add<Drive>();
  part->add<Shape>();
  part->set_parent(templ.get(), false);
  for (int a = 0; a < 2; ++a) {
    auto anchor = std::make_shared<SceneObject>("anchor");
    anchor->add<Shape>();
    anchor->set_parent(templ.get(), false);
  }
  templ->get<BlockInfo>()->part = part.get();
  int spawned = 0;
  const double spawn = best_micros([&] {
    machine_scene.remove(machine_scene.spawn(*templ, body));
    if (++spawned % 100 == 0) machine_scene.frame(0);
  }, 2000);

  std::printf("tree: %zu objects, %zu with a handler\n", scene_index(*root).size(), counters.size());
  std::printf("broadcast 1000 objects %zu handlers: %.2f us\n", counters.size(), bcast);
  std::printf("broadcast 1000 objects no handler: %.2f us\n", bcast_none);
  std::printf("scene index 1000 objects: %.2f us\n", index);
  std::printf("send to an object with a handler: %.3f us\n", send);
  std::printf("send to an object with a handler, name from a string: %.3f us\n", send_string);
  std::printf("machine: 1000 blocks, %d components, %d of them tick\n", components, ticking);
  std::printf("frame 1000 blocks: %.2f us\n", frame);
  std::printf("broadcast 1000 blocks 3001 objects: %.2f us\n", bcast_machine);
  std::printf("spawn a block of 4 objects and 8 components: %.2f us\n", spawn);
  return n == 0;
}
