#pragma once
// The backend's copy of a mesh or texture (GL buffers), hung on the object it mirrors so that
// a draw finds it without a lookup. A copied mesh or texture starts without one.
#include <cstdint>
#include <memory>

namespace gy {

class GpuResource {
 public:
  virtual ~GpuResource() = default;
};

struct GpuSlot {
  std::shared_ptr<GpuResource> resource;
  uint64_t version = ~0ull;  // the data version the resource was made from

  GpuSlot() = default;
  GpuSlot(const GpuSlot&) {}
  GpuSlot& operator=(const GpuSlot&) {
    resource.reset();
    version = ~0ull;
    return *this;
  }
};

}  // namespace gy
