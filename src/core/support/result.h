// Errors as values: a closed set of kinds, each mapping to one Python
// exception raised at the binding boundary, and Result<T> carrying either a
// value or an error. Pure C++: no Python here.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tamsel {

// One kind per exception shape the module raises.
enum class ErrorKind {
  Value,           // ValueError(message)
  Index,           // IndexError(message)
  Type,            // TypeError(message)
  OverflowNoArgs,  // OverflowError() with no arguments
  NotImplemented,  // NotImplementedError(message)
  NegativeCycle,   // ValueError("Contradictory paths found:", "negative weights?")
};

struct [[nodiscard]] ErrorValue {
  ErrorKind kind;
  std::string message;
};

[[nodiscard]] inline ErrorValue value_error(std::string m) { return {ErrorKind::Value, std::move(m)}; }
[[nodiscard]] inline ErrorValue index_error(std::string m) { return {ErrorKind::Index, std::move(m)}; }
[[nodiscard]] inline ErrorValue type_error(std::string m) { return {ErrorKind::Type, std::move(m)}; }
[[nodiscard]] inline ErrorValue not_implemented(std::string m) {
  return {ErrorKind::NotImplemented, std::move(m)};
}

inline constexpr const char* NODE_OUT_OF_RANGE = "node index out of range";

// A value of T or an ErrorValue (std::expected is C++23).
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(ErrorValue error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const ErrorValue& error() const& { return std::get<1>(v_); }
  ErrorValue&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, ErrorValue> v_;
};

}  // namespace tamsel

#define TAMSEL_CONCAT_INNER(a, b) a##b
#define TAMSEL_CONCAT(a, b) TAMSEL_CONCAT_INNER(a, b)

// `lhs = value of expr`, or return its error.
#define TAMSEL_TRY_ASSIGN(lhs, expr) TAMSEL_TRY_ASSIGN_IMPL(TAMSEL_CONCAT(tamsel_try_, __LINE__), lhs, expr)
#define TAMSEL_TRY_ASSIGN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr); \
  if (!tmp.ok()) return std::move(tmp).error(); \
  lhs = std::move(tmp).value()
