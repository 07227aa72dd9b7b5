// Reading a NetworkX graph's internals with the interpreter lock held: the
// node lookup (identity, address map, the caller's dict last), one walk of an
// adjacency mapping into rows and weight columns, and the parsing of one
// attribute value as a weight. Shared by build_graph (G._adj) and
// load_exact_pred (G._pred). What it reads becomes plain native data.
#pragma once

#include <optional>

#include "lib/ptr_map.h"
#include "lib/objects.h"
#include "support/alloc.h"

namespace tamsel::lib {

// The kind of a NetworkX edge weight before conversion (drives the column's
// flags and the multigraph minimum; not stored).
enum class NxWeightKind { None, Int, Float };

// A NetworkX edge attribute value as a weight: its f64 and its kind.
struct NxWeight {
  double value;
  NxWeightKind kind;
};

// parse_nx_weight(v): None -> NaN; floats (NaN refused); ints within +-2^53;
// objects with __index__; objects with a dtype and a float conversion.
// Refusals raise NotImplementedError.
NxWeight parse_nx_weight(PyObject* v);

// The node list as it is at the call. Its entries are owned for the whole
// conversion, so Python code run during the walk can neither shorten it nor
// free a node whose address the lookup below holds (a new object could then
// take that address and be read as the node).
class NodeList {
 public:
  explicit NodeList(PyObject* list);  // a list; runs no Python code
  std::uint64_t size() const { return items_.size(); }
  PyObject* operator[](std::uint64_t i) const { return items_[i].get(); }

 private:
  Vec<py::Ref> items_;
};

// Node object -> position, by value (nodes 0..n-1), by identity, then through
// the caller's dict.
class NodeIndex {
 public:
  NodeIndex(const NodeList& nodes, PyObject* index);
  std::uint32_t lookup(PyObject* v) const;
  // The position of v when it can be found without running Python code:
  // by value, by identity, or (when `by_dict`: the caller's dict holds only
  // keys whose hash and equality are the interpreter's own) in the caller's
  // dict when v's are too and the stored position is an exact int below n.
  // Otherwise nothing (lookup() then decides, errors included).
  std::optional<std::uint32_t> find_plain(PyObject* v, bool by_dict) const;
  // Whether every key of the caller's dict hashes and compares in the
  // interpreter's own code (a linear scan; runs no Python code).
  bool plain_dict() const;
  std::uint64_t dict_size() const { return static_cast<std::uint64_t>(PyDict_Size(index_)); }
  // Starts loading what lookup(v) will read (the address map's slot).
  void prefetch(PyObject* v) const {
    if (!identity_) by_address_.prefetch(reinterpret_cast<std::uintptr_t>(v));
  }
  std::uint64_t size() const { return n_; }

 private:
  std::optional<std::uint32_t> by_value_or_address(PyObject* v) const;

  PyObject* index_;  // borrowed: the caller's dict
  graph::PtrMap by_address_;
  std::uint64_t n_;
  bool identity_;
};

// One requested attribute: its name and default as the caller gave them.
struct Attr {
  py::Ref name;
  py::Ref deflt;
};

// weight_attrs: a sequence (not a str) of 2-tuples.
Vec<Attr> to_attrs(PyObject* o, py::ArgName param);

struct AdjRows {
  graph::Csr csr;
  Vec<Vec<double>> columns;  // one per attribute, one value per slot
};

// Walks adj[nodes[i]] for every node in list order into rows and columns,
// updating `flags` (one per attribute). Rows whose reading can run no Python
// code are read ahead of their turn; from any object that could run Python
// code on, the walk is strictly in order, and what was read ahead is dropped.
AdjRows read_adj(const NodeList& nodes, const NodeIndex& index, PyObject* adj, const Vec<Attr>& attrs,
                 Vec<graph::WeightFlags>& flags, bool multigraph);

// The attribute names as text (a str each, else the cast TypeError naming
// str, without an argument note).
Vec<std::string> attr_names(const Vec<Attr>& attrs);

}  // namespace tamsel::lib
