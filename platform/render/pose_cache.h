#pragma once
// World poses of scene objects, computed at most once per frame: a parent shared by 200 blocks
// is composed once, not 200 times. An open-addressing table reused across frames; entries from
// earlier frames count as empty, so starting a frame costs nothing.
#include <cstdint>
#include <vector>

#include "platform/core/scene_object.h"

namespace gy {

class PoseCache {
 public:
  void begin_frame();
  Pose get(const SceneObject* o);
  size_t size() const { return count_; }

 private:
  struct Slot {
    const SceneObject* key = nullptr;
    uint32_t stamp = 0;
    Pose pose;
  };
  Slot* find(const SceneObject* o);
  void insert(const SceneObject* o, const Pose& p);
  void grow();
  static size_t hash(const SceneObject* o) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull >> 20);
  }

  std::vector<Slot> slots_;
  uint32_t stamp_ = 0;
  size_t count_ = 0;
};

}  // namespace gy
