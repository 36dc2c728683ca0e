#pragma once
// The memory the server may spend on clients: request bodies, answers on their way out, buffers
// of open connections. Whatever would take it over the budget is refused (answered 503) instead
// of allocated, so no mix of clients can make the process grow without bound.
#include <atomic>
#include <cstddef>

namespace gearyard::db {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes) : limit_(bytes) {}

  // Takes `bytes` from the budget; false (and nothing taken) when that would exceed it.
  bool try_take(std::size_t bytes);
  void give(std::size_t bytes);

  std::size_t used() const { return used_.load(std::memory_order_relaxed); }
  std::size_t limit() const { return limit_; }

  // Hands freed heap pages back to the system once a burst is over: called after a give() that
  // brought the use down from a high mark.
  void trim_if_quiet();

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> used_{0};
  std::atomic<std::size_t> peak_since_trim_{0};
};

// A share of the budget held for as long as the object lives.
class BudgetShare {
 public:
  BudgetShare() = default;
  BudgetShare(MemoryBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
  BudgetShare(BudgetShare&& o) noexcept : budget_(o.budget_), bytes_(o.bytes_) { o.bytes_ = 0; }
  BudgetShare& operator=(BudgetShare&& o) noexcept {
    if (this != &o) {
      release();
      budget_ = o.budget_;
      bytes_ = o.bytes_;
      o.bytes_ = 0;
    }
    return *this;
  }
  ~BudgetShare() { release(); }

  // Takes a share, or returns an empty one (bytes() == 0 for a non-zero request) when refused.
  static BudgetShare take(MemoryBudget* budget, std::size_t bytes) {
    if (!budget || bytes == 0) return BudgetShare(budget, 0);
    if (!budget->try_take(bytes)) return BudgetShare(budget, 0);
    return BudgetShare(budget, bytes);
  }
  // Grows the share by `more`; false when refused (the share stays as it was).
  bool grow(std::size_t more) {
    if (!budget_ || more == 0) return true;
    if (!budget_->try_take(more)) return false;
    bytes_ += more;
    return true;
  }
  // Gives back all but `bytes` of the share.
  void shrink_to(std::size_t bytes) {
    if (!budget_ || bytes >= bytes_) return;
    budget_->give(bytes_ - bytes);
    bytes_ = bytes;
    budget_->trim_if_quiet();
  }
  void release() {
    if (budget_ && bytes_) {
      budget_->give(bytes_);
      budget_->trim_if_quiet();
    }
    bytes_ = 0;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  MemoryBudget* budget_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace gearyard::db
