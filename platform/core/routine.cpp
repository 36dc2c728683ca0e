#include "platform/core/routine.h"

#include "platform/core/scene.h"

namespace gy {

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto& st = h.promise().state;
  if (!st || !st->scene) return;  // not started through a scene: it simply stays suspended
  st->resume_point = h;
  st->kind = kind;
  const Clock& c = st->scene->clock();
  st->since_frame = c.frame;
  st->wake_time = (kind == WaitKind::RealSeconds ? c.real_time : c.time) + seconds;
}

}  // namespace gy
