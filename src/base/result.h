// Errors as values: every fallible operation returns Result<T>, and at the command boundary the
// error becomes the one text shown to the user. GCC 12 has no std::expected, hence this type.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kavri {

// The user-facing text of a failure.
struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }

  const Error& error() const& {
    assert(!ok());
    return std::get<1>(state_);
  }
  Error&& error() && {
    assert(!ok());
    return std::get<1>(std::move(state_));
  }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const& {
    assert(failed_);
    return error_;
  }
  Error&& error() && {
    assert(failed_);
    return std::move(error_);
  }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace kavri

#define KAVRI_CONCAT_INNER(a, b) a##b
#define KAVRI_CONCAT(a, b) KAVRI_CONCAT_INNER(a, b)

// Returns the error of EXPR from the enclosing function.
#define KAVRI_TRY(expr)                            \
  do {                                             \
    auto kavri_try_result_ = (expr);               \
    if (!kavri_try_result_) {                      \
      return std::move(kavri_try_result_).error(); \
    }                                              \
  } while (false)

// Declares or assigns LHS from the value of EXPR, or returns its error.
#define KAVRI_TRY_ASSIGN(lhs, expr)                               \
  auto KAVRI_CONCAT(kavri_try_, __LINE__) = (expr);               \
  if (!KAVRI_CONCAT(kavri_try_, __LINE__)) {                      \
    return std::move(KAVRI_CONCAT(kavri_try_, __LINE__)).error(); \
  }                                                               \
  lhs = std::move(KAVRI_CONCAT(kavri_try_, __LINE__)).value()
