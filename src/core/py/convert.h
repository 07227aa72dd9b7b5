// Conversions between Python objects and native values: one function per
// conversion kind of the call frame, each adding the exception note
// "while processing '<name>'" on failure, and the builders of results.
// All of these run with the interpreter lock held.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "py/bind.h"
#include "py/frame.h"
#include "support/alloc.h"

namespace tamsel::py {

// Adds the note "while processing '<name>'" to the pending exception.
void add_note(const char* name) noexcept;

// Runs `convert()`; a failure gets the note naming `name` and passes on.
template <class F>
decltype(auto) noted(ArgName name, F&& convert) {
  try {
    return convert();
  } catch (const Error&) {
    add_note(name.text());
    throw;
  }
}

// Unnoted element conversions (for values inside caller containers).
std::uint64_t as_u64(PyObject* o);      // __index__, then unsigned 64-bit
std::uint32_t as_u32(PyObject* o);      // __index__ to i64, then 0..4294967295
double as_f64(PyObject* o);             // the interpreter's float conversion
bool as_flag(PyObject* o);              // True/False or a NumPy boolean scalar
std::string as_str(PyObject* o);        // a str, as UTF-8
// The value of an exact int that is at least 0 and below `limit`; nothing
// for anything else. Raises nothing and runs no Python code.
std::optional<std::uint64_t> exact_int_below(PyObject* o, std::uint64_t limit);
// Iterates a sequence that is not a str, calling `item(obj)` for each item.
void for_each_in_sequence(PyObject* o, void (*item)(PyObject*, void*), void* ctx);

// Conversion kinds, each called through Args::to, which gives the name of
// the note. An omitted optional argument (nullptr) or None is absent for
// the to_opt_ forms.
std::uint64_t to_position(PyObject* o, ArgName name);  // a node position, compared with n later
std::optional<std::uint64_t> to_opt_position(PyObject* o, ArgName name);
std::uint64_t to_count(PyObject* o, ArgName name);  // unsigned count: a position's rule, no comparison
std::optional<std::uint64_t> to_opt_count(PyObject* o, ArgName name);
std::int64_t to_i64(PyObject* o, ArgName name);  // __index__, then signed 64-bit
Vec<std::uint32_t> to_u32_list(PyObject* o, ArgName name);
std::optional<Vec<std::uint32_t>> to_opt_u32_list(PyObject* o, ArgName name);
double to_f64(PyObject* o, ArgName name);
std::optional<double> to_opt_f64(PyObject* o, ArgName name);
Vec<double> to_f64_list(PyObject* o, ArgName name);
std::optional<Vec<double>> to_opt_f64_list(PyObject* o, ArgName name);
Vec<std::uint8_t> to_flag_list(PyObject* o, ArgName name);  // a sequence of flags, 0 or 1 each
bool to_flag(PyObject* o, ArgName name);
bool to_flag_or(PyObject* o, ArgName name, bool absent);  // omitted -> `absent`
std::string to_name(PyObject* o, ArgName name);
std::optional<std::string> to_opt_name(PyObject* o, ArgName name);
std::string_view to_bytes(PyObject* o, ArgName name);  // borrowed from `o`
std::optional<std::string_view> to_opt_bytes(PyObject* o, ArgName name);
PyObject* to_list(PyObject* o, ArgName name);  // a list (or subclass), else the cast error
PyObject* to_dict(PyObject* o, ArgName name);  // a dict (or subclass), else the cast error

// Result builders (new references).
Ref new_bool(bool v);
Ref new_u64(std::uint64_t v);
Ref new_f64(double v);
Ref new_str(std::string_view utf8);
Ref new_bytes(std::string_view data);
Ref list_of_u32(std::span<const std::uint32_t> v);
Ref pair_of_u32_lists(std::span<const std::uint32_t> first,
                      std::span<const std::uint32_t> second);  // (list, list)
Ref list_of_u64(std::span<const std::uint64_t> v);
Ref list_of_f64(std::span<const double> v);
Ref new_list(Py_ssize_t size);
// Stores `item` (stolen) at `i` of a new list or tuple.
void list_set(PyObject* list, Py_ssize_t i, Ref item);
Ref tuple_of(std::initializer_list<PyObject*> items);  // steals every item
Ref none();

}  // namespace tamsel::py
