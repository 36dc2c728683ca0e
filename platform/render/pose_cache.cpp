/*
 * Resolves a scene object's world pose by recursing through its parents and stores each result in
 * a linear-probing hash table, so later requests stop at the first stored ancestor. A slot counts
 * as filled when its stamp equals stamp_, and begin_frame empties the table by moving to the next
 * stamp. A pose changed after it was read stays stale until then.
 */
#include "platform/render/pose_cache.h"

namespace gy {

void PoseCache::begin_frame() {
  if (slots_.empty()) slots_.resize(1024);
  if (++stamp_ == 0) {  // wrapped: old stamps could look current
    for (auto& s : slots_) s.stamp = 0;
    stamp_ = 1;
  }
  count_ = 0;
}

PoseCache::Slot* PoseCache::find(const SceneObject* o) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash(o) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.stamp != stamp_) return nullptr;
    if (s.key == o) return &s;
  }
}

void PoseCache::insert(const SceneObject* o, const Pose& p) {
  // Keeps the table at most half full, so probe loops meet a free slot and end; with 1024 slots
  // the 513th insert doubles it.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash(o) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.stamp != stamp_) {
      s.key = o;
      s.stamp = stamp_;
      s.pose = p;
      ++count_;
      return;
    }
  }
}

void PoseCache::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.resize(old.size() * 2);
  const uint32_t live = stamp_;
  count_ = 0;
  for (const Slot& s : old)
    if (s.stamp == live) insert(s.key, s.pose);
}

Pose PoseCache::get(const SceneObject* o) {
  if (slots_.empty()) begin_frame();
  if (Slot* s = find(o)) return s->pose;
  Pose w;
  w.position = o->local_position();
  w.rotation = o->local_rotation();
  w.scale = o->local_scale();
  if (const SceneObject* parent = o->parent()) {
    const Pose p = get(parent);
    w.position = p.transform_point(w.position);
    w.rotation = glm::normalize(p.rotation * w.rotation);
    w.scale = p.scale * w.scale;
  }
  insert(o, w);
  return w;
}

}  // namespace gy
