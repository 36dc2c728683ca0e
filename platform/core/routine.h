#pragma once
// Timed routines on C++20 coroutines:
//   Routine blink() { while (true) { co_await wait(0.5f); ... co_await next_frame(); } }
// A routine runs at once up to its first wait when started, and is resumed by the scene after the
// frame ticks (waits that are due, next-frame waits) or at the end of the frame. A routine may
// co_await another Routine and continues when that one ends. Removing the owning object ends it.
#include <coroutine>
#include <exception>
#include <memory>

namespace gy {

class Scene;
class SceneObject;

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, EndOfFrame };

// Shared by a routine and every routine it awaits; the scene's scheduler holds it.
struct RoutineState {
  std::coroutine_handle<> resume_point;  // innermost suspended frame
  std::coroutine_handle<> top;           // the routine that owns the chain
  WaitKind kind = WaitKind::None;
  double wake_time = 0;      // scene time (or real time) at which a timed wait is due
  long long since_frame = 0;  // frame in which the wait began
  bool done = false;
  bool cancelled = false;
  std::weak_ptr<SceneObject> owner;
  Scene* scene = nullptr;
};

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> state;
    std::coroutine_handle<> continuation;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto& p = h.promise();
        if (p.continuation) {
          if (p.state) p.state->resume_point = p.continuation;
          return p.continuation;
        }
        if (p.state) p.state->done = true;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { reset(); }

  Handle release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a routine runs it as part of the caller's chain.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) {
    auto& cp = caller.promise();
    h_.promise().state = cp.state;
    h_.promise().continuation = caller;
    if (cp.state) cp.state->resume_point = h_;
    return h_;
  }
  void await_resume() noexcept {}

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = nullptr;
  }
  Handle h_;
};

// Awaitables. They take effect only inside a routine started through Component::start_routine.
struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() noexcept {}
};

// Waits this many seconds of scaled game time.
inline WaitAwaiter wait(double seconds) { return {WaitKind::Seconds, seconds}; }
// Waits this many seconds of unscaled time (for interface animations while the game is paused).
inline WaitAwaiter wait_real(double seconds) { return {WaitKind::RealSeconds, seconds}; }
inline WaitAwaiter next_frame() { return {WaitKind::NextFrame, 0}; }
inline WaitAwaiter end_of_frame() { return {WaitKind::EndOfFrame, 0}; }

}  // namespace gy
