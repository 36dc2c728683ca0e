// Engine core figures: a named broadcast over a 1,000-object tree (every tenth object has a
// handler), the scene index of the same tree, and a send to one object.
#include <chrono>
#include <cstdio>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

using namespace gy;

namespace {

struct Counter : ComponentOf<Counter> {
  GY_COMPONENT_NAME("Counter")
  long long hits = 0;
  static void handlers(Handlers<Counter>& h) { h.on("Ping", &Counter::Ping); }
  void Ping() { ++hits; }
};

template <class F>
double micros_per_call(F&& f, int rounds) {
  for (int i = 0; i < rounds / 10; ++i) f();  // warm up
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

}  // namespace

int main() {
  Scene scene;
  SceneObject* root = scene.create("root");
  // A machine-like tree: 1,000 objects, blocks of a body with anchors and parts below them.
  std::vector<SceneObject*> all{root};
  int handlers = 0;
  for (int i = 1; i < 1000; ++i) {
    SceneObject* parent = all[static_cast<size_t>(i - 1) / 4];
    SceneObject* o = scene.create("o" + std::to_string(i), parent);
    if (i % 10 == 0) {
      o->add<Counter>();
      ++handlers;
    }
    all.push_back(o);
  }
  scene.frame(0.02f);

  const int rounds = 20000;
  const double bcast = micros_per_call([&] { root->broadcast("Ping"); }, rounds);
  const double bcast_none = micros_per_call([&] { root->broadcast("NoOneListens"); }, rounds);
  size_t n = 0;
  const double index = micros_per_call([&] { n += scene_index(*root).size(); }, rounds);
  SceneObject* leaf = all.back();
  const double send = micros_per_call([&] { leaf->send("Ping"); }, rounds * 50);

  std::printf("tree: %zu objects, %d with a handler\n", scene_index(*root).size(), handlers);
  std::printf("broadcast (%d handlers)     %8.2f us   (goal < 50 us)\n", handlers, bcast);
  std::printf("broadcast (no handler)     %8.2f us\n", bcast_none);
  std::printf("scene index                %8.2f us\n", index);
  std::printf("send to one object         %8.3f us\n", send);
  return n == 0;
}
