// The NetworkX reader: NodeList, NodeIndex, read_adj and parse_nx_weight. Runs
// with the interpreter lock held throughout, since Python code may run at
// every lookup; dict rows are walked with the dict's own iteration, dict
// attribute mappings read with a direct lookup. Rows made only of objects
// whose hashing, comparison and conversion are the interpreter's own are
// read ahead of their turn (their memory latency overlapped); everything
// else is read strictly in order.
#include "lib/nx_read.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

#include "lib/dict_walk.h"
#include "support/prefetch.h"

namespace tamsel::lib {
namespace {

constexpr long long MAX_EXACT_INT = 9007199254740992LL;  // 2^53

[[noreturn]] void not_implemented(const char* message) { py::raise(PyExc_NotImplementedError, message); }

NxWeight integer_value(PyObject* v) {
  long long x = PyLong_AsLongLong(v);
  if (x == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    not_implemented("integer edge weight is too large");
  }
  if (x > MAX_EXACT_INT || x < -MAX_EXACT_INT) not_implemented("integer edge weight is too large");
  return {static_cast<double>(x), NxWeightKind::Int};
}

NxWeight float_value(double x) {
  if (std::isnan(x)) not_implemented("NaN edge weights are not supported");
  return {x, NxWeightKind::Float};
}

// parse_nx_weight(v) for the values whose conversion runs no Python code
// (None, floats, ints, their subclasses); nothing for any other value or a
// refused one (parse_nx_weight then raises its error).
std::optional<NxWeight> parse_plain_weight(PyObject* v) {
  if (v == Py_None) return NxWeight{std::numeric_limits<double>::quiet_NaN(), NxWeightKind::None};
  if (PyFloat_Check(v)) {
    const double x = PyFloat_AsDouble(v);
    if (std::isnan(x)) return std::nullopt;
    return NxWeight{x, NxWeightKind::Float};
  }
  if (!PyLong_Check(v)) return std::nullopt;
  const long long x = PyLong_AsLongLong(v);
  if (x == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  if (x > MAX_EXACT_INT || x < -MAX_EXACT_INT) return std::nullopt;
  return NxWeight{static_cast<double>(x), NxWeightKind::Int};
}

}  // namespace

NxWeight parse_nx_weight(PyObject* v) {
  // Only NaN, ints beyond the exact range and other types get past this.
  if (auto p = parse_plain_weight(v)) return *p;
  if (PyFloat_Check(v)) return float_value(PyFloat_AsDouble(v));
  if (PyLong_Check(v)) return integer_value(v);
  if (py::Ref index = py::attribute_or_null(v, "__index__")) return integer_value(v);
  py::Ref dtype = py::attribute_or_null(v, "dtype");
  if (dtype) {
    double x = PyFloat_AsDouble(v);
    if (!(x == -1.0 && PyErr_Occurred())) return float_value(x);
    PyErr_Clear();
  }
  py::Ref name = py::own(PyType_GetName(Py_TYPE(v)));
  PyErr_Format(PyExc_NotImplementedError, "unsupported edge weight type: %U", name.get());
  throw py::Error{};
}

NodeList::NodeList(PyObject* list) {
  const Py_ssize_t n = PyList_Size(list);
  items_.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) items_.push_back(py::Ref::borrow(PyList_GetItem(list, i)));
}

NodeIndex::NodeIndex(const NodeList& nodes, PyObject* index) : index_(index) {
  n_ = nodes.size();
  identity_ = true;
  for (std::uint64_t i = 0; i < n_ && identity_; ++i) identity_ = py::exact_int_below(nodes[i], n_) == i;
  if (identity_) return;
  by_address_.reserve(n_);
  for (std::uint64_t i = 0; i < n_; ++i)
    by_address_.insert(reinterpret_cast<std::uintptr_t>(nodes[i]), static_cast<std::uint32_t>(i));
}

std::optional<std::uint32_t> NodeIndex::by_value_or_address(PyObject* v) const {
  if (!identity_) return by_address_.find(reinterpret_cast<std::uintptr_t>(v));
  if (auto x = py::exact_int_below(v, n_)) return static_cast<std::uint32_t>(*x);
  return std::nullopt;
}

namespace {

// Whether o's type hashes and compares as object does: by identity, in
// the interpreter's own code (a class that defines neither __hash__ nor
// __eq__).
bool identity_keyed(PyObject* o) {
  static void* const object_hash = PyType_GetSlot(&PyBaseObject_Type, Py_tp_hash);
  static void* const object_compare = PyType_GetSlot(&PyBaseObject_Type, Py_tp_richcompare);
  PyTypeObject* type = Py_TYPE(o);
  return PyType_GetSlot(type, Py_tp_hash) == object_hash &&
         PyType_GetSlot(type, Py_tp_richcompare) == object_compare;
}

// Whether hashing o and comparing it with another such object runs only the
// interpreter's own code: exact int, bool, float, str and None, objects
// hashed and compared by identity, and tuples of these (nested up to a fixed
// depth; a deeper tuple counts as not plain).
bool plain_key(PyObject* o) {
  constexpr int MAX_DEPTH = 8;
  PyObject* tuples[MAX_DEPTH];
  Py_ssize_t next[MAX_DEPTH];
  int depth = 0;
  for (;;) {
    if (PyTuple_CheckExact(o)) {
      if (depth == MAX_DEPTH) return false;
      tuples[depth] = o;
      next[depth++] = 0;
    } else if (!(o == Py_None || PyLong_CheckExact(o) || PyUnicode_CheckExact(o) || PyFloat_CheckExact(o) ||
                 PyBool_Check(o) || identity_keyed(o))) {
      return false;
    }
    // The next item of the innermost unfinished tuple.
    while (depth > 0 && next[depth - 1] == PyTuple_Size(tuples[depth - 1])) --depth;
    if (depth == 0) return true;
    o = PyTuple_GetItem(tuples[depth - 1], next[depth - 1]++);
  }
}

// Whether every key of dict d is plain, so that a lookup by a plain key
// compares with no Python code.
bool plain_keys(PyObject* d) {
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  while (PyDict_Next(d, &pos, &key, &value))
    if (!plain_key(key)) return false;
  return true;
}

}  // namespace

bool NodeIndex::plain_dict() const { return plain_keys(index_); }

std::optional<std::uint32_t> NodeIndex::find_plain(PyObject* v, bool by_dict) const {
  if (auto pos = by_value_or_address(v)) return pos;
  if (!by_dict || !plain_key(v)) return std::nullopt;
  PyObject* found = PyDict_GetItemWithError(index_, v);
  if (!found) {
    PyErr_Clear();
    return std::nullopt;
  }
  if (auto x = py::exact_int_below(found, n_)) return static_cast<std::uint32_t>(*x);
  return std::nullopt;
}

std::uint32_t NodeIndex::lookup(PyObject* v) const {
  if (auto pos = by_value_or_address(v)) return *pos;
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

Vec<Attr> to_attrs(PyObject* o, py::ArgName param) {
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

// The running minimum over the parallel edges of a multigraph entry: the
// first of equal minima (0.0 against -0.0 included) keeps its value and
// kind; a None among two or more values is refused.
struct Minimum {
  std::optional<NxWeight> best;

  // False for a None among parallel edges.
  bool add(const NxWeight& p) {
    if (!best) {
      best = p;
      return true;
    }
    if (best->kind == NxWeightKind::None || p.kind == NxWeightKind::None) return false;
    if (p.value < best->value) best = p;
    return true;
  }
};

// min(parse_nx_weight(e.get(name, default)) for e in data.values())
NxWeight multigraph_minimum(PyObject* data, const Attr& attr) {
  py::Ref values = py::own(PyObject_CallMethod(data, "values", nullptr));
  py::Ref it = py::own(PyObject_GetIter(values.get()));
  Minimum m;
  while (PyObject* raw = PyIter_Next(it.get())) {
    py::Ref edge = py::Ref::steal(raw);
    py::Ref value = attribute_of(edge.get(), attr);
    if (!m.add(parse_nx_weight(value.get()))) not_implemented("None weights among parallel edges");
  }
  if (PyErr_Occurred()) throw py::Error{};
  if (!m.best) not_implemented("edge without keys");
  return *m.best;
}

// The value attribute_of(d, attr) gives (borrowed), when reading it runs no
// Python code: d is a dict whose keys are all plain and attr's name is plain.
// Nothing otherwise, or on an error (the in-order walk then meets it).
PyObject* plain_attribute(PyObject* d, const Attr& attr) {
  if (!PyDict_Check(d) || !plain_keys(d)) return nullptr;
  if (PyObject* found = PyDict_GetItemWithError(d, attr.name.get())) return found;
  if (PyErr_Occurred()) {
    PyErr_Clear();
    return nullptr;
  }
  return attr.deflt.get();
}

// multigraph_minimum when it runs no Python code: data is an exact dict
// (dict.values() is then the dict's own iteration) of plain attribute dicts,
// with plain values and no refusal.
std::optional<NxWeight> plain_minimum(PyObject* data, const Attr& attr) {
  if (!PyDict_CheckExact(data)) return std::nullopt;
  Minimum m;
  Py_ssize_t pos = 0;
  PyObject *key, *edge;
  while (PyDict_Next(data, &pos, &key, &edge)) {
    PyObject* value = plain_attribute(edge, attr);
    if (!value) return std::nullopt;
    const std::optional<NxWeight> p = parse_plain_weight(value);
    if (!p || !m.add(*p)) return std::nullopt;
  }
  return m.best;
}

// Starts loading the hash table of an exact dict, which a lookup in it
// reads. The table pointer is read where CPython 3.11 to 3.14 keep it (after
// the object header, the used count and a 64-bit tag); it is only ever
// prefetched, never dereferenced, so a different layout costs speed, not
// correctness.
void prefetch_table(PyObject* d) {
  const char* table;
  std::memcpy(&table, reinterpret_cast<const char*>(d) + sizeof(PyObject) + sizeof(Py_ssize_t) + 8, sizeof table);
  tamsel::prefetch(table);
  tamsel::prefetch(table + 64);
  tamsel::prefetch(table + 128);
}

// One row read ahead of its turn. Everything in it is borrowed and valid
// only while no Python code has run since it was read: the walk drops it as
// soon as code may have run.
struct AheadRow {
  enum class Stage : std::uint8_t {
    Missing,   // adj holds no such key (the in-order subscription raises)
    Gathered,  // the row and, for a dict row, its entries
    Tabled,    // the data dicts' tables and the address-map slots on their way
    Prepared,  // positions and attribute values found, with no Python code
    Strict,    // reading it could run Python code: walked in order
  };
  Stage stage = Stage::Missing;
  PyObject* row = nullptr;
  Vec<PyObject*> items;            // neighbour, data, neighbour, data, ...
  Vec<std::uint32_t> targets;      // one per entry
  Vec<PyObject*> values;           // attrs per entry (not for multigraphs)
};

class AdjWalk {
 public:
  AdjWalk(const NodeList& nodes, const NodeIndex& index, PyObject* adj, const Vec<Attr>& attrs,
          Vec<graph::WeightFlags>& flags, bool multigraph)
      : nodes_(nodes), index_(index), adj_(adj), attrs_(attrs), flags_(flags), multigraph_(multigraph) {
    rows_.csr.offsets.reserve(nodes.size() + 1);
    rows_.csr.offsets.push_back(0);
    rows_.columns.resize(attrs.size());
    // adj[node] runs no Python code on an exact dict of plain keys with a
    // plain node; the attribute lookups none with plain names.
    ahead_ = PyDict_CheckExact(adj);
    names_plain_ = std::all_of(attrs.begin(), attrs.end(), [](const Attr& a) { return plain_key(a.name.get()); });
  }

  AdjRows run() && {
    const std::uint64_t n = nodes_.size();
    for (std::uint64_t i = 0; i < n; ++i) {
      // Rows i..i+3 in flight: i+3 gathered, i+2 its tables prefetched, i+1
      // prepared, i written out. After a row walked in order only row i
      // itself is read ahead, until a row is prepared again.
      const std::uint64_t depth = after_strict_ ? 1 : DEPTH;
      if (!keys_known_) check_keys();
      while (end_ < std::min(n, i + depth) && gather(end_)) ++end_;
      if (i + 2 < end_) tables(slot(i + 2));
      if (i + 1 < end_) prepare(slot(i + 1));
      py::Ref fetched;
      if (i >= end_) {
        // adj[nodes[i]] in order: it may run Python code, after which
        // nothing checked before is trusted.
        fetched = py::own(PyObject_GetItem(adj_, nodes_[i]));
        keys_known_ = false;
        hold(slot(i), fetched.get());
        end_ = i + 1;
      }
      AheadRow& r = slot(i);
      prepare(r);
      if (r.stage == AheadRow::Stage::Prepared && write(r)) {
        after_strict_ = false;
        finish_row();
        continue;
      }
      strict_row(i);
    }
    return std::move(rows_);
  }

 private:
  static constexpr std::uint64_t DEPTH = 4;

  AheadRow& slot(std::uint64_t i) { return ring_[i % DEPTH]; }

  void finish_row() {
    work_ += rows_.csr.targets.size() - rows_.csr.offsets.back() + 1;
    rows_.csr.offsets.push_back(rows_.csr.targets.size());
  }

  // A lookup in adj or index by a plain key compares with no Python code
  // only when their keys are plain too. Their keys are scanned once at the
  // start and again, after Python code may have changed them, only once the
  // walk has done as much work as a scan costs (so the scans stay linear in
  // the graph); until then nothing is read ahead.
  void check_keys() {
    if (work_ < scan_cost_) return;
    adj_plain_ = ahead_ && plain_keys(adj_);
    index_plain_ = index_.plain_dict();
    scan_cost_ = (ahead_ ? static_cast<std::uint64_t>(PyDict_Size(adj_)) : 0) + index_.dict_size();
    work_ = 0;
    keys_known_ = true;
  }

  // Reads row i ahead when that runs no Python code; false otherwise.
  bool gather(std::uint64_t i) {
    PyObject* node = nodes_[i];
    if (!keys_known_ || !adj_plain_ || !plain_key(node)) return false;
    AheadRow& r = slot(i);
    PyObject* row = PyDict_GetItemWithError(adj_, node);
    if (!row) {
      if (PyErr_Occurred()) {
        PyErr_Clear();
        return false;
      }
      r.items.clear();
      r.row = nullptr;
      r.stage = AheadRow::Stage::Missing;
      return true;
    }
    hold(r, row);
    return true;
  }

  // Takes `row` into r and, for a dict row, its entries.
  void hold(AheadRow& r, PyObject* row) {
    r.items.clear();
    r.row = row;
    if (!PyDict_Check(row)) {
      r.stage = AheadRow::Stage::Strict;  // row.items() is a method call
      return;
    }
    r.stage = AheadRow::Stage::Gathered;
    r.items.reserve(2 * static_cast<std::size_t>(PyDict_Size(row)));
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(row, &pos, &key, &value)) {
      tamsel::prefetch(key);
      tamsel::prefetch(value);
      r.items.push_back(key);
      r.items.push_back(value);
    }
  }

  void tables(AheadRow& r) {
    if (r.stage != AheadRow::Stage::Gathered) return;
    for (std::size_t j = 0; j < r.items.size(); j += 2) {
      index_.prefetch(r.items[j]);
      if (!attrs_.empty() && PyDict_CheckExact(r.items[j + 1])) prefetch_table(r.items[j + 1]);
    }
    r.stage = AheadRow::Stage::Tabled;
  }

  // Finds the positions and attribute values of a gathered row, or marks it
  // Strict at the first object whose reading could run Python code (or
  // fails: the in-order walk then raises the error in its place).
  void prepare(AheadRow& r) {
    tables(r);
    if (r.stage != AheadRow::Stage::Tabled) return;
    r.stage = AheadRow::Stage::Strict;
    if (!attrs_.empty() && !names_plain_) return;
    const std::size_t count = r.items.size() / 2;
    r.targets.resize(count);
    r.values.resize(multigraph_ ? 0 : count * attrs_.size());
    for (std::size_t j = 0; j < count; ++j) {
      const std::optional<std::uint32_t> pos = index_.find_plain(r.items[2 * j], keys_known_ && index_plain_);
      if (!pos) return;
      r.targets[j] = *pos;
      if (multigraph_) continue;  // the minima are taken when the row is written
      PyObject* data = r.items[2 * j + 1];
      for (std::size_t k = 0; k < attrs_.size(); ++k) {
        PyObject* value = plain_attribute(data, attrs_[k]);
        if (!value) return;
        tamsel::prefetch(value);
        r.values[j * attrs_.size() + k] = value;
      }
    }
    r.stage = AheadRow::Stage::Prepared;
  }

  // Writes out a prepared row. False, with nothing of the row kept (flags
  // included), at a value that parse_plain_weight does not take: the row is
  // then walked in order, which meets the same entries the same way up to
  // that value.
  bool write(const AheadRow& r) {
    const std::size_t start = rows_.csr.targets.size();
    const std::size_t count = r.targets.size();
    flags_before_.assign(flags_.begin(), flags_.end());
    rows_.csr.targets.insert(rows_.csr.targets.end(), r.targets.begin(), r.targets.end());
    for (std::size_t k = 0; k < attrs_.size(); ++k) {
      for (std::size_t j = 0; j < count; ++j) {
        const std::optional<NxWeight> p = multigraph_ ? plain_minimum(r.items[2 * j + 1], attrs_[k])
                                                      : parse_plain_weight(r.values[j * attrs_.size() + k]);
        if (!p) {
          rows_.csr.targets.resize(start);
          for (Vec<double>& c : rows_.columns) c.resize(start);
          std::copy(flags_before_.begin(), flags_before_.end(), flags_.begin());
          return false;
        }
        record(k, *p);
      }
    }
    return true;
  }

  void record(std::size_t k, const NxWeight& p) {
    graph::WeightFlags& f = flags_[k];
    switch (p.kind) {
      case NxWeightKind::None: f.has_hidden = true; break;
      case NxWeightKind::Int: f.any_int = true; break;
      case NxWeightKind::Float: f.all_int = false; break;
    }
    rows_.columns[k].push_back(p.value);
  }

  // Row i in order: row = adj[nodes[i]], then its entries, any of which may
  // run Python code. What was read ahead of later rows is dropped.
  void strict_row(std::uint64_t i) {
    py::Ref row;
    if (slot(i).stage != AheadRow::Stage::Missing)
      row = py::Ref::borrow(slot(i).row);  // read with no code run since: as if read now
    else
      row = py::own(PyObject_GetItem(adj_, nodes_[i]));  // raises the missing key's error
    end_ = i + 1;
    after_strict_ = true;
    keys_known_ = false;
    if (PyDict_Check(row.get()))
      for_each_entry(row.get(), [&](PyObject* neighbor, PyObject* data) { entry(neighbor, data); });
    else
      mapping_row(row.get());
    finish_row();
  }

  void entry(PyObject* neighbor, PyObject* data) {
    rows_.csr.targets.push_back(index_.lookup(neighbor));
    for (std::size_t k = 0; k < attrs_.size(); ++k) {
      if (multigraph_) {
        record(k, multigraph_minimum(data, attrs_[k]));
      } else {
        py::Ref value = attribute_of(data, attrs_[k]);
        record(k, parse_nx_weight(value.get()));
      }
    }
  }

  // for neighbor, data in row.items(), each item a 2-tuple.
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

  const NodeList& nodes_;
  const NodeIndex& index_;
  PyObject* adj_;
  const Vec<Attr>& attrs_;
  Vec<graph::WeightFlags>& flags_;
  bool multigraph_;
  bool ahead_ = false;
  bool names_plain_ = false;
  bool after_strict_ = false;
  bool keys_known_ = false;  // adj_plain_ and index_plain_ hold (no code ran since the scan)
  bool adj_plain_ = false;
  bool index_plain_ = false;
  std::uint64_t work_ = 0;       // slots and rows walked since the last scan
  std::uint64_t scan_cost_ = 0;  // keys the last scan read
  std::uint64_t end_ = 0;  // rows [i, end_) are read ahead
  AheadRow ring_[DEPTH];
  Vec<graph::WeightFlags> flags_before_;  // the flags before the row being written
  AdjRows rows_;
};

}  // namespace

AdjRows read_adj(const NodeList& nodes, const NodeIndex& index, PyObject* adj, const Vec<Attr>& attrs,
                 Vec<graph::WeightFlags>& flags, bool multigraph) {
  return AdjWalk(nodes, index, adj, attrs, flags, multigraph).run();
}

Vec<std::string> attr_names(const Vec<Attr>& attrs) {
  Vec<std::string> names;
  names.reserve(attrs.size());
  for (const Attr& a : attrs) names.push_back(py::as_str(a.name.get()));
  return names;
}

}  // namespace tamsel::lib
