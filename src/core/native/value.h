// The numeric rules for one attribute value of a natively built graph: what
// an int, a bool, a float or None becomes (an f64 and its kind code), and
// which values are refused. The Python side (lib/native_builders.cpp) reads
// the caller's object and decides its shape; this file decides the stored
// value. Pure C++: no Python here.
#pragma once

#include <cstdint>
#include <string_view>

#include "graph/core_graph.h"

namespace tamsel::native {

// A stored attribute value: the f64 and its kind code (graph::ValueKind).
struct Value {
  double value;
  graph::ValueKind kind;
};

// One attribute value as the reader found it.
struct RawValue {
  enum class Shape : std::uint8_t {
    None,           // the object None
    Bool,           // exactly a bool; `integer` is 0 or 1
    Int,            // an int or an object with __index__, read into `integer`
    IntUnreadable,  // the same, but the signed 64-bit conversion failed
    Float,          // a float or an object with a dtype, read into `real`
  };
  Shape shape;
  std::int64_t integer = 0;
  double real = 0.0;
};

// The value a native graph stores for `raw`: None -> (NaN, None); bool ->
// (1.0 or 0.0, Bool); an int within +-2^53 -> (exact f64, Int), else
// ValueError "integer edge attribute is too large"; a float -> (x, Float),
// NaN refused with ValueError "NaN edge attributes are not supported by
// tamsel graphs; use a networkx graph"; infinities pass.
Result<Value> stored_value(const RawValue& raw);

// TypeError "tamsel graphs store numeric edge attributes only, got {}" for a
// value of the named type.
ErrorValue not_numeric(std::string_view type_name);

}  // namespace tamsel::native
