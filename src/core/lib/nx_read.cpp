// The NetworkX reader: NodeIndex, read_adj and parse_value. Runs with the
// interpreter lock held throughout, since Python code may run at every
// lookup; dict rows are walked with the dict's own iteration, dict attribute
// mappings read with a direct lookup.
#include "lib/nx_read.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "support/prefetch.h"

namespace tamsel::lib {
namespace {

constexpr long long MAX_EXACT_INT = 9007199254740992LL;  // 2^53

[[noreturn]] void not_implemented(const char* message) { py::raise(PyExc_NotImplementedError, message); }

Parsed integer_value(PyObject* v) {
  long long x = PyLong_AsLongLong(v);
  if (x == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    not_implemented("integer edge weight is too large");
  }
  if (x > MAX_EXACT_INT || x < -MAX_EXACT_INT) not_implemented("integer edge weight is too large");
  return {static_cast<double>(x), ParsedKind::Int};
}

Parsed float_value(double x) {
  if (std::isnan(x)) not_implemented("NaN edge weights are not supported");
  return {x, ParsedKind::Float};
}

bool attribute_error_pending() {
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
  PyErr_Clear();
  return true;
}

}  // namespace

Parsed parse_value(PyObject* v) {
  if (v == Py_None) return {std::numeric_limits<double>::quiet_NaN(), ParsedKind::None};
  if (PyFloat_Check(v)) return float_value(PyFloat_AsDouble(v));
  if (PyLong_Check(v)) return integer_value(v);
  if (py::Ref index = py::Ref::steal(PyObject_GetAttrString(v, "__index__"))) return integer_value(v);
  if (!attribute_error_pending()) throw py::Error{};
  py::Ref dtype = py::Ref::steal(PyObject_GetAttrString(v, "dtype"));
  if (!dtype && !attribute_error_pending()) throw py::Error{};
  if (dtype) {
    double x = PyFloat_AsDouble(v);
    if (!(x == -1.0 && PyErr_Occurred())) return float_value(x);
    PyErr_Clear();
  }
  py::Ref name = py::own(PyType_GetName(Py_TYPE(v)));
  PyErr_Format(PyExc_NotImplementedError, "unsupported edge weight type: %U", name.get());
  throw py::Error{};
}

NodeIndex::NodeIndex(PyObject* nodes, PyObject* index) : index_(index) {
  n_ = static_cast<std::uint64_t>(PyList_Size(nodes));
  identity_ = true;
  for (std::uint64_t i = 0; i < n_ && identity_; ++i) {
    PyObject* item = PyList_GetItem(nodes, static_cast<Py_ssize_t>(i));
    if (!item || !PyLong_CheckExact(item)) {
      identity_ = false;
      break;
    }
    unsigned long long x = PyLong_AsUnsignedLongLong(item);
    if (x == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
      PyErr_Clear();
      identity_ = false;
    } else if (x != i) {
      identity_ = false;
    }
  }
  PyErr_Clear();
  if (identity_) return;
  by_address_.reserve(n_);
  for (std::uint64_t i = 0; i < n_; ++i) {
    PyObject* item = PyList_GetItem(nodes, static_cast<Py_ssize_t>(i));
    if (!item) {  // the list shrank meanwhile (only Python code could do that)
      PyErr_Clear();
      break;
    }
    by_address_.insert(reinterpret_cast<std::uintptr_t>(item), static_cast<std::uint32_t>(i));
  }
}

std::uint32_t NodeIndex::lookup(PyObject* v) const {
  if (identity_) {
    if (PyLong_CheckExact(v)) {
      unsigned long long x = PyLong_AsUnsignedLongLong(v);
      if (!(x == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
        if (x < n_) return static_cast<std::uint32_t>(x);
      } else {
        PyErr_Clear();
      }
    }
  } else if (auto pos = by_address_.find(reinterpret_cast<std::uintptr_t>(v))) {
    return *pos;
  }
  PyObject* found = PyDict_GetItemWithError(index_, v);
  if (!found) {
    if (PyErr_Occurred()) throw py::Error{};
    py::raise(PyExc_ValueError, "adjacency refers to a node missing from G");
  }
  py::Ref hold = py::Ref::borrow(found);
  const std::uint32_t pos = py::as_u32(found);
  if (pos >= n_) {
    PyErr_Format(PyExc_ValueError, "index maps a node to position %lu, beyond the %llu nodes of the node list",
                 static_cast<unsigned long>(pos), static_cast<unsigned long long>(n_));
    throw py::Error{};
  }
  return pos;
}

Vec<Attr> to_attrs(PyObject* o, const char* param) {
  return py::noted(param, [&] {
    Vec<Attr> attrs;
    py::for_each_in_sequence(
        o,
        [](PyObject* item, void* ctx) {
          if (!PyTuple_Check(item)) py::raise_cast(item, "tuple");
          const Py_ssize_t len = PyTuple_Size(item);
          if (len != 2) {
            PyErr_Format(PyExc_ValueError, "expected tuple of length 2, but got tuple of length %zd", len);
            throw py::Error{};
          }
          static_cast<Vec<Attr>*>(ctx)->push_back(
              {py::Ref::borrow(PyTuple_GetItem(item, 0)), py::Ref::borrow(PyTuple_GetItem(item, 1))});
        },
        &attrs);
    return attrs;
  });
}

namespace {

// d[name] with the default when missing: a direct lookup on dicts, d.get()
// on other mappings.
py::Ref attribute_of(PyObject* d, const Attr& attr) {
  if (PyDict_Check(d)) {
    PyObject* found = PyDict_GetItemWithError(d, attr.name.get());
    if (found) return py::Ref::borrow(found);
    if (PyErr_Occurred()) throw py::Error{};
    return py::Ref::borrow(attr.deflt.get());
  }
  return py::own(PyObject_CallMethod(d, "get", "OO", attr.name.get(), attr.deflt.get()));
}

// The minimum over the parallel edges of a multigraph entry; the first of
// equal minima (0.0 against -0.0 included) keeps its value and kind.
Parsed multigraph_minimum(PyObject* data, const Attr& attr) {
  py::Ref values = py::own(PyObject_CallMethod(data, "values", nullptr));
  py::Ref it = py::own(PyObject_GetIter(values.get()));
  std::optional<Parsed> best;
  while (PyObject* raw = PyIter_Next(it.get())) {
    py::Ref edge = py::Ref::steal(raw);
    py::Ref value = attribute_of(edge.get(), attr);
    const Parsed p = parse_value(value.get());
    if (!best) {
      best = p;
      continue;
    }
    if (best->kind == ParsedKind::None || p.kind == ParsedKind::None)
      not_implemented("None weights among parallel edges");
    if (p.value < best->value) best = p;
  }
  if (PyErr_Occurred()) throw py::Error{};
  if (!best) not_implemented("edge without keys");
  return *best;
}

// One adjacency row fetched ahead of its walk. For a dict row its entries
// are gathered with the dict's own iteration (no Python code runs while they
// are gathered) and held as strong references, and their objects are
// prefetched: the rows of a large graph lie scattered in memory, and touching
// the next row's neighbour and data objects while the current row is walked
// hides most of that latency.
struct HeldRow {
  py::Ref row;
  bool is_dict = false;
  Py_ssize_t start = 0;
  Py_ssize_t pos = 0;
  Vec<PyObject*> items;  // neighbour, data, neighbour, data, ... (owned)
  py::Ref error_type, error_value, error_tb;  // the failed lookup of this row, if any

  HeldRow() = default;
  HeldRow(const HeldRow&) = delete;
  HeldRow& operator=(const HeldRow&) = delete;
  ~HeldRow() { clear(); }

  void clear() {
    for (PyObject* p : items) Py_DECREF(p);
    items.clear();
    row.reset();
    error_type.reset();
    error_value.reset();
    error_tb.reset();
  }

  void save_error() {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    error_type = py::Ref::steal(type);
    error_value = py::Ref::steal(value);
    error_tb = py::Ref::steal(tb);
  }

  void raise_saved_error() {
    if (!error_type) return;
    PyErr_Restore(error_type.release(), error_value.release(), error_tb.release());
    throw py::Error{};
  }

  // Touches the attribute values of every entry ahead of the walk so that
  // their memory is on its way when the walk reads them. Only exact dicts
  // with exact str names are looked at; nothing found is kept (the walk
  // looks every value up again in order and raises any error there).
  void prefetch_attributes(const NodeIndex& index, const Vec<Attr>& attrs) const {
    if (!is_dict) return;
    for (std::size_t j = 0; j < items.size(); j += 2) index.prefetch(items[j]);
    for (const Attr& a : attrs)
      if (!PyUnicode_CheckExact(a.name.get())) return;
    for (std::size_t j = 1; j < items.size(); j += 2) {
      PyObject* data = items[j];
      if (!PyDict_CheckExact(data)) continue;
      for (const Attr& a : attrs) {
        if (PyObject* v = PyDict_GetItemWithError(data, a.name.get()))
          tamsel::prefetch(v);
        else if (PyErr_Occurred())
          PyErr_Clear();
      }
    }
  }

  // Starts loading the hash tables of the entries' data dicts, which the
  // attribute lookups read. The table pointer is read where CPython 3.11 to
  // 3.14 keep it in an exact dict (after the object header, the used count
  // and a 64-bit tag); it is only ever prefetched, never dereferenced, so a
  // different layout costs speed, not correctness.
  void prefetch_tables(const Vec<Attr>& attrs) const {
    if (!is_dict || attrs.empty()) return;
    for (std::size_t j = 1; j < items.size(); j += 2) {
      PyObject* data = items[j];
      if (!PyDict_CheckExact(data)) continue;
      const char* table;
      std::memcpy(&table, reinterpret_cast<const char*>(data) + sizeof(PyObject) + sizeof(Py_ssize_t) + 8,
                  sizeof table);
      tamsel::prefetch(table);
      tamsel::prefetch(table + 64);
      tamsel::prefetch(table + 128);
    }
  }

  void hold(py::Ref r) {
    clear();
    row = std::move(r);
    is_dict = PyDict_Check(row.get());
    if (!is_dict) return;
    start = PyDict_Size(row.get());
    pos = 0;
    items.reserve(2 * static_cast<std::size_t>(start));
    PyObject *key, *value;
    while (PyDict_Next(row.get(), &pos, &key, &value)) {
      tamsel::prefetch(key);
      tamsel::prefetch(value);
      items.push_back(key);
      items.push_back(value);
    }
    // No Python code ran since the entries were read, so they are all alive.
    for (PyObject* p : items) Py_INCREF(p);
  }
};

struct RowWriter {
  const NodeIndex& index;
  const Vec<Attr>& attrs;
  Vec<Flags>& flags;
  bool multigraph;
  AdjRows& rows;

  void entry(PyObject* neighbor, PyObject* data) {
    rows.csr.targets.push_back(index.lookup(neighbor));
    for (std::size_t k = 0; k < attrs.size(); ++k) {
      Parsed p;
      if (multigraph) {
        p = multigraph_minimum(data, attrs[k]);
      } else {
        py::Ref value = attribute_of(data, attrs[k]);
        p = parse_value(value.get());
      }
      Flags& f = flags[k];
      switch (p.kind) {
        case ParsedKind::None: f.has_hidden = true; break;
        case ParsedKind::Int: f.any_int = true; break;
        case ParsedKind::Float: f.all_int = false; break;
      }
      rows.columns[k].push_back(p.value);
    }
  }

  // Walks a dict row whose entries were gathered ahead (see HeldRow): the
  // size is compared with the size at the start before every step, and a
  // row that yields more entries than it held fails.
  void dict_row(HeldRow& held) {
    PyObject* row = held.row.get();
    const std::size_t count = held.items.size() / 2;
    for (std::size_t j = 0; j < count; ++j) {
      if (PyDict_Size(row) != held.start) internal_failure("dictionary changed size during iteration");
      entry(held.items[2 * j], held.items[2 * j + 1]);
    }
    if (PyDict_Size(row) != held.start) internal_failure("dictionary changed size during iteration");
    PyObject *key, *value;
    if (PyDict_Next(row, &held.pos, &key, &value)) internal_failure("dictionary keys changed during iteration");
  }

  void mapping_row(PyObject* row) {
    py::Ref items = py::own(PyObject_CallMethod(row, "items", nullptr));
    py::Ref it = py::own(PyObject_GetIter(items.get()));
    while (PyObject* raw = PyIter_Next(it.get())) {
      py::Ref item = py::Ref::steal(raw);
      if (!PyTuple_Check(item.get())) py::raise_cast(item.get(), "tuple");
      const Py_ssize_t len = PyTuple_Size(item.get());
      if (len != 2) {
        PyErr_Format(PyExc_ValueError, "expected tuple of length 2, but got tuple of length %zd", len);
        throw py::Error{};
      }
      entry(PyTuple_GetItem(item.get(), 0), PyTuple_GetItem(item.get(), 1));
    }
    if (PyErr_Occurred()) throw py::Error{};
  }
};

}  // namespace

AdjRows read_adj(PyObject* nodes, const NodeIndex& index, PyObject* adj,
                 const Vec<Attr>& attrs, Vec<Flags>& flags, bool multigraph) {
  const std::uint64_t n = index.size();
  AdjRows rows;
  rows.csr.offsets.reserve(n + 1);
  rows.csr.offsets.push_back(0);
  rows.columns.resize(attrs.size());
  RowWriter writer{index, attrs, flags, multigraph, rows};
  // A node list that shrank under a callback ends the walk; the rows of the
  // missing nodes stay empty, so the offsets still hold n+1 entries.
  auto fetch = [&](std::uint64_t i, HeldRow& into) {
    if (i >= n || static_cast<std::uint64_t>(PyList_Size(nodes)) <= i) return false;
    py::Ref node = py::Ref::borrow(PyList_GetItem(nodes, static_cast<Py_ssize_t>(i)));
    PyObject* row = PyObject_GetItem(adj, node.get());
    if (row) {
      into.hold(py::Ref::steal(row));
    } else {
      // Raised when this row's turn comes, so that errors keep node-list order.
      into.clear();
      into.save_error();
    }
    return true;
  };
  // Four rows in flight: row i+3 is gathered (its entry objects prefetched),
  // row i+2 has its data dicts' tables prefetched, row i+1 its attribute
  // values and address-map slots, and row i is walked.
  constexpr std::uint64_t DEPTH = 4;
  HeldRow ring[DEPTH];
  bool live[DEPTH] = {};
  const bool early = !multigraph;
  for (std::uint64_t k = 0; k + 1 < DEPTH; ++k) live[k] = (k == 0 || live[k - 1]) && fetch(k, ring[k]);
  if (early) {
    for (std::uint64_t k = 0; k + 2 < DEPTH; ++k)
      if (live[k]) ring[k].prefetch_tables(attrs);
    if (live[0]) ring[0].prefetch_attributes(index, attrs);
  }
  for (std::uint64_t i = 0; live[i % DEPTH]; ++i) {
    HeldRow& current = ring[i % DEPTH];
    const std::uint64_t last = (i + DEPTH - 1) % DEPTH;
    live[last] = live[(i + DEPTH - 2) % DEPTH] && fetch(i + DEPTH - 1, ring[last]);
    if (early) {
      if (live[(i + 2) % DEPTH]) ring[(i + 2) % DEPTH].prefetch_tables(attrs);
      if (live[(i + 1) % DEPTH]) ring[(i + 1) % DEPTH].prefetch_attributes(index, attrs);
    }
    current.raise_saved_error();
    if (current.is_dict)
      writer.dict_row(current);
    else
      writer.mapping_row(current.row.get());
    rows.csr.offsets.push_back(rows.csr.targets.size());
    current.clear();
    live[i % DEPTH] = false;
    // A callback of this row may have shortened the list below the next node.
    if (static_cast<std::uint64_t>(PyList_Size(nodes)) <= i + 1) break;
  }
  while (rows.csr.offsets.size() < n + 1) rows.csr.offsets.push_back(rows.csr.targets.size());
  return rows;
}

Vec<std::string> attr_names(const Vec<Attr>& attrs) {
  Vec<std::string> names;
  names.reserve(attrs.size());
  for (const Attr& a : attrs) names.push_back(py::as_str(a.name.get()));
  return names;
}

}  // namespace tamsel::lib
