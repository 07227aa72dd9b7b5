// Argument conversions and result builders.
#include "py/convert.h"

#include <cmath>
#include <cstring>

namespace tamsel::py {

// Converts Python arguments to C++ values and builds Python results from C++ ones. The as_
// functions convert one object and throw Error with the Python exception left set; most to_
// functions run such a conversion inside noted, passing the parameter's name along. The to_opt_
// forms take null or None as absent before converting. Builders hand back owning Refs and throw
// when the interpreter cannot make the object. The note is added by taking the pending exception
// out, calling its add_note method and putting it back, so a failed note leaves the first error in
// place.
void add_note(const char* name) noexcept {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  if (value) {
    if (tb) PyException_SetTraceback(value, tb);
    // The note is made by the interpreter: nothing here may throw.
    PyObject* note = PyUnicode_FromFormat("while processing '%s'", name);
    PyObject* r = note ? PyObject_CallMethod(value, "add_note", "O", note) : nullptr;
    Py_XDECREF(note);
    if (r)
      Py_DECREF(r);
    else
      PyErr_Clear();
  }
  PyErr_Restore(type, value, tb);
}

// Takes an int or an object with __index__, so a float is refused even when whole; a negative
// value or one of 2^64 and above is an overflow error.
std::uint64_t as_u64(PyObject* o) {
  Ref index = own(PyNumber_Index(o));
  unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  // 2^64 - 1 is both a valid result and the failure code, so only the pending error tells them
  // apart.
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw Error{};
  return v;
}

// A quiet test that leaves no exception behind. The exact type check keeps out True and other int
// subclasses. With limit 5, 4 is returned, while 5 and -1 give nullopt.
std::optional<std::uint64_t> exact_int_below(PyObject* o, std::uint64_t limit) {
  if (!PyLong_CheckExact(o)) return std::nullopt;
  const unsigned long long x = PyLong_AsUnsignedLongLong(o);
  if (x == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  if (x >= limit) return std::nullopt;
  return x;
}

std::uint32_t as_u32(PyObject* o) {
  Ref index = own(PyNumber_Index(o));
  long long v = PyLong_AsLongLong(index.get());
  if (v == -1 && PyErr_Occurred()) throw Error{};
  // The signed 64-bit read lets -1 and 4294967296 arrive here and get this text; an int beyond 64
  // bits has already failed above with the interpreter's own overflow error.
  if (v < 0 || v > 0xFFFFFFFFll) raise(PyExc_OverflowError, "out of range integral type conversion attempted");
  return static_cast<std::uint32_t>(v);
}

double as_f64(PyObject* o) {
  double v = PyFloat_AsDouble(o);
  // -1.0 is also a legitimate value, hence the check for a pending error. NaN and infinities pass
  // through.
  if (v == -1.0 && PyErr_Occurred()) throw Error{};
  return v;
}

namespace {

// Recognises the type by its name and module, so NumPy need not be imported. Both spellings occur
// among NumPy releases. Each failed lookup clears its error, because the answer is then simply no
// and the caller raises its own.
bool is_numpy_bool(PyObject* o) {
  PyTypeObject* type = Py_TYPE(o);
  Ref name = Ref::steal(PyType_GetName(type));
  if (!name) {
    PyErr_Clear();
    return false;
  }
  const char* n = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
  if (!n || (std::strcmp(n, "bool_") != 0 && std::strcmp(n, "bool") != 0)) {
    PyErr_Clear();
    return false;
  }
  Ref module = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__module__"));
  if (!module || !PyUnicode_Check(module.get())) {
    PyErr_Clear();
    return false;
  }
  const char* m = PyUnicode_AsUTF8AndSize(module.get(), nullptr);
  if (!m) {
    PyErr_Clear();
    return false;
  }
  return std::strcmp(m, "numpy") == 0;
}

}  // namespace

// Only real booleans count: 0, 1 and None are refused rather than judged by truthiness.
bool as_flag(PyObject* o) {
  if (o == Py_True) return true;
  if (o == Py_False) return false;
  if (is_numpy_bool(o)) {
    int t = PyObject_IsTrue(o);
    if (t < 0) throw Error{};
    return t != 0;
  }
  raise_cast(o, "bool");
}

std::string as_str(PyObject* o) {
  if (!PyUnicode_Check(o)) raise_cast(o, "str");
  Py_ssize_t len = 0;
  const char* s = PyUnicode_AsUTF8AndSize(o, &len);
  // A str holding a lone surrogate has no UTF-8 form and fails here.
  if (!s) throw Error{};
  return std::string(s, static_cast<std::size_t>(len));
}

void for_each_in_sequence(PyObject* o, void (*item)(PyObject*, void*), void* ctx) {
  // A str is itself a sequence of one-character strings, so it must be refused before the general
  // check.
  if (PyUnicode_Check(o)) raise(PyExc_TypeError, "Can't extract `str` to `Vec`");
  if (!PySequence_Check(o)) raise_cast(o, "Sequence");
  Ref it = own(PyObject_GetIter(o));
  while (PyObject* raw = PyIter_Next(it.get())) {
    // The reference is owned for one step only, and is dropped even if item throws; a callback
    // that keeps the object needs its own reference.
    Ref element = Ref::steal(raw);
    item(element.get(), ctx);
  }
  // The iterator returns null both at the end and on failure; without this test a failed iteration
  // would pass for a shorter sequence.
  if (PyErr_Occurred()) throw Error{};
}

namespace {

// Room to reserve for a sequence: its length when it reports one, capped so
// that a false length cannot make us reserve memory the items never fill.
std::size_t reserve_hint(PyObject* o) {
  Py_ssize_t n = PySequence_Size(o);
  if (n < 0) {
    PyErr_Clear();
    return 0;
  }
  // A sequence of 3000000 items reserves 1048576 entries, and the vector grows for the rest.
  return static_cast<std::size_t>(n < (1 << 20) ? n : (1 << 20));
}

}  // namespace

std::uint64_t to_position(PyObject* o, ArgName name) {
  return noted(name, [&] { return as_u64(o); });
}

std::optional<std::uint64_t> to_opt_position(PyObject* o, ArgName name) {
  if (!o || o == Py_None) return std::nullopt;
  return to_position(o, name);
}

std::uint64_t to_count(PyObject* o, ArgName name) {
  return noted(name, [&] { return as_u64(o); });
}

std::optional<std::uint64_t> to_opt_count(PyObject* o, ArgName name) {
  if (!o || o == Py_None) return std::nullopt;
  return to_count(o, name);
}

std::int64_t to_i64(PyObject* o, ArgName name) {
  return noted(name, [&] {
    Ref index = own(PyNumber_Index(o));
    long long v = PyLong_AsLongLong(index.get());
    if (v == -1 && PyErr_Occurred()) throw Error{};
    return static_cast<std::int64_t>(v);
  });
}

Vec<std::uint32_t> to_u32_list(PyObject* o, ArgName name) {
  return noted(name, [&] {
    Vec<std::uint32_t> out;
    // Repeats the checks of for_each_in_sequence so that an object about to be refused is not
    // asked for its length.
    if (!PyUnicode_Check(o) && PySequence_Check(o)) out.reserve(reserve_hint(o));
    for_each_in_sequence(
        o, [](PyObject* item, void* ctx) { static_cast<Vec<std::uint32_t>*>(ctx)->push_back(as_u32(item)); },
        &out);
    return out;
  });
}

std::optional<Vec<std::uint32_t>> to_opt_u32_list(PyObject* o, ArgName name) {
  if (!o || o == Py_None) return std::nullopt;
  return to_u32_list(o, name);
}

double to_f64(PyObject* o, ArgName name) {
  return noted(name, [&] { return as_f64(o); });
}

std::optional<double> to_opt_f64(PyObject* o, ArgName name) {
  if (!o || o == Py_None) return std::nullopt;
  return to_f64(o, name);
}

Vec<double> to_f64_list(PyObject* o, ArgName name) {
  return noted(name, [&] {
    Vec<double> out;
    if (!PyUnicode_Check(o) && PySequence_Check(o)) out.reserve(reserve_hint(o));
    for_each_in_sequence(
        o, [](PyObject* item, void* ctx) { static_cast<Vec<double>*>(ctx)->push_back(as_f64(item)); }, &out);
    return out;
  });
}

std::optional<Vec<double>> to_opt_f64_list(PyObject* o, ArgName name) {
  if (!o || o == Py_None) return std::nullopt;
  return to_f64_list(o, name);
}

// One byte per flag, each 0 or 1.
Vec<std::uint8_t> to_flag_list(PyObject* o, ArgName name) {
  return noted(name, [&] {
    Vec<std::uint8_t> out;
    if (!PyUnicode_Check(o) && PySequence_Check(o)) out.reserve(reserve_hint(o));
    for_each_in_sequence(
        o, [](PyObject* item, void* ctx) { static_cast<Vec<std::uint8_t>*>(ctx)->push_back(as_flag(item)); },
        &out);
    return out;
  });
}

bool to_flag(PyObject* o, ArgName name) {
  return noted(name, [&] { return as_flag(o); });
}

// Only an omitted argument takes the default; an explicit None goes to as_flag and is refused.
bool to_flag_or(PyObject* o, ArgName name, bool absent) { return o ? to_flag(o, name) : absent; }

std::string to_name(PyObject* o, ArgName name) {
  return noted(name, [&] { return as_str(o); });
}

std::optional<std::string> to_opt_name(PyObject* o, ArgName name) {
  if (!o || o == Py_None) return std::nullopt;
  return to_name(o, name);
}

// The view points into the bytes object itself, so it is valid only while that object lives.
// Embedded NULs are kept, since the length comes from the object.
std::string_view to_bytes(PyObject* o, ArgName name) {
  return noted(name, [&] {
    if (!PyBytes_Check(o)) raise_cast(o, "bytes");
    char* data = nullptr;
    Py_ssize_t len = 0;
    if (PyBytes_AsStringAndSize(o, &data, &len) < 0) throw Error{};
    return std::string_view(data, static_cast<std::size_t>(len));
  });
}

std::optional<std::string_view> to_opt_bytes(PyObject* o, ArgName name) {
  if (!o || o == Py_None) return std::nullopt;
  return to_bytes(o, name);
}

// Returns the same borrowed pointer. List subclasses pass, and the elements are not checked.
PyObject* to_list(PyObject* o, ArgName name) {
  return noted(name, [&] {
    if (!PyList_Check(o)) raise_cast(o, "list");
    return o;
  });
}

PyObject* to_dict(PyObject* o, ArgName name) {
  return noted(name, [&] {
    if (!PyDict_Check(o)) raise_cast(o, "dict");
    return o;
  });
}

Ref new_bool(bool v) { return Ref::borrow(v ? Py_True : Py_False); }
Ref new_u64(std::uint64_t v) { return own(PyLong_FromUnsignedLongLong(v)); }
Ref new_f64(double v) { return own(PyFloat_FromDouble(v)); }
Ref new_str(std::string_view s) {
  return own(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}
Ref new_bytes(std::string_view s) {
  return own(PyBytes_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}
Ref none() { return Ref::borrow(Py_None); }

Ref new_list(Py_ssize_t size) { return own(PyList_New(size)); }

// The container takes over the item's reference, hence release(). A tuple can be filled this way
// only while nobody else holds a reference to it.
void list_set(PyObject* list, Py_ssize_t i, Ref item) {
  if (PyList_Check(list))
    PyList_SetItem(list, i, item.release());
  else
    PyTuple_SetItem(list, i, item.release());
}

Ref list_of_u32(std::span<const std::uint32_t> v) {
  // The list starts with null slots. If making a number throws midway, the Ref frees the partly
  // filled list.
  Ref list = new_list(static_cast<Py_ssize_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i)
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), check(PyLong_FromUnsignedLong(v[i])));
  return list;
}

Ref pair_of_u32_lists(std::span<const std::uint32_t> first, std::span<const std::uint32_t> second) {
  Ref a = list_of_u32(first);
  Ref b = list_of_u32(second);
  // Both lists exist before either is released, so a failure in the second still frees the first;
  // from here tuple_of owns them.
  return tuple_of({a.release(), b.release()});
}

Ref list_of_u64(std::span<const std::uint64_t> v) {
  Ref list = new_list(static_cast<Py_ssize_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i)
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), check(PyLong_FromUnsignedLongLong(v[i])));
  return list;
}

Ref list_of_f64(std::span<const double> v) {
  Ref list = new_list(static_cast<Py_ssize_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i)
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), check(PyFloat_FromDouble(v[i])));
  return list;
}

// Takes ownership of every item, on failure too, so callers pass released references and must not
// free them afterwards.
Ref tuple_of(std::initializer_list<PyObject*> items) {
  PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(items.size()));
  if (!t) {
    for (PyObject* p : items) Py_XDECREF(p);
    throw Error{};
  }
  Py_ssize_t i = 0;
  for (PyObject* p : items) PyTuple_SetItem(t, i++, p);
  return Ref::steal(t);
}

}  // namespace tamsel::py
