// SPDX-License-Identifier: MIT
// The one shape of a result that can fail: a value, or the error that says why there is none.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The error side of an Expected, so that a function can return failure(why) whatever its value.
template <typename E> struct Failure { E error; };

template <typename E> Failure<std::decay_t<E>> failure(E &&error) {
    return {std::forward<E>(error)};
}

// Holds a T or an E, never both; value() on a failure, or error() on a success, is a bug of the
// caller's.
template <typename T, typename E> class [[nodiscard]] Expected {
  public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
    Expected(Failure<F> failed) : state_(std::in_place_index<1>, E(std::move(failed.error))) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() { return std::get<0>(state_); }
    const T &value() const { return std::get<0>(state_); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }

    const E &error() const { return std::get<1>(state_); }
    // The error, or an empty one on success: for a message that is made either way.
    E errorOrEmpty() const { return ok() ? E() : error(); }

  private:
    std::variant<T, E> state_;
};

// Success with nothing to return.
template <typename E> class [[nodiscard]] Expected<void, E> {
  public:
    Expected() = default;
    template <typename F> Expected(Failure<F> failed) : error_(E(std::move(failed.error))) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const E &error() const { return *error_; }
    E errorOrEmpty() const { return error_.value_or(E()); }

  private:
    std::optional<E> error_;
};
