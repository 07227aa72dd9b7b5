// The numeric rules for native attribute values.
#include "native/value.h"

#include <cmath>
#include <limits>
#include <string>

namespace tamsel::native {
namespace {

// Turns a value already read from Python into the f64 and kind code that a graph column holds, or
// into an error result for the caller. Up to this magnitude every integer has its own f64, while
// 2^53 + 1 would round to 2^53.
constexpr std::int64_t MAX_EXACT_INT = 9007199254740992LL;  // 2^53

}  // namespace

Result<Value> stored_value(const RawValue& raw) {
  using Shape = RawValue::Shape;
  switch (raw.shape) {
    case Shape::None: return Value{std::numeric_limits<double>::quiet_NaN(), graph::ValueKind::None};
    case Shape::Bool: return Value{raw.integer != 0 ? 1.0 : 0.0, graph::ValueKind::Bool};
    case Shape::Int:
      // -2^63 is refused too: its magnitude is beyond 2^53.
      if (raw.integer > MAX_EXACT_INT || raw.integer < -MAX_EXACT_INT) break;
      return Value{static_cast<double>(raw.integer), graph::ValueKind::Int};
    case Shape::IntUnreadable: break;
    case Shape::Float:
      if (std::isnan(raw.real))
        return value_error("NaN edge attributes are not supported by tamsel graphs; use a networkx graph");
      return Value{raw.real, graph::ValueKind::Float};
  }
  // Reached by the integer cases that break out of the switch: a magnitude over the limit, such as
  // 9007199254740993, or an int that did not fit 64 bits.
  return value_error("integer edge attribute is too large");
}

ErrorValue not_numeric(std::string_view type_name) {
  std::string message = "tamsel graphs store numeric edge attributes only, got ";
  message.append(type_name);
  return type_error(std::move(message));
}

}  // namespace tamsel::native
