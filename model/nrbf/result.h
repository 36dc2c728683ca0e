// A small value-or-error type for the machine file layer. Reading never throws
// across the public API: every failure comes back as an `error` with a clear
// one-line message.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace gy::nrbf {

struct error {
    std::string message;
};

template <class T>
class result {
public:
    result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    result(error e) : state_(std::in_place_index<1>, std::move(e)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const error& failure() const { return std::get<1>(state_); }
    const std::string& message() const { return failure().message; }

private:
    std::variant<T, error> state_;
};

// For operations that yield nothing on success.
struct done {};
using status = result<done>;

inline status success() { return done{}; }

}  // namespace gy::nrbf
