// Reading a NetworkX graph's internals with the interpreter lock held: the
// node lookup (identity, address map, the caller's dict last), one walk of an
// adjacency mapping into rows and weight columns, and the parsing of one
// attribute value. Shared by build_graph (G._adj) and load_exact_pred
// (G._pred). What it reads becomes plain native data.
#pragma once


#include "graph/ptr_map.h"
#include "lib/objects.h"
#include "support/alloc.h"

namespace tamsel::lib {

// The kind of a parsed attribute value (drives the flags and the multigraph
// minimum; not stored).
enum class ParsedKind { None, Int, Float };

struct Parsed {
  double value;
  ParsedKind kind;
};

// parse_value(v): None -> NaN; floats (NaN refused); ints within +-2^53;
// objects with __index__; objects with a dtype and a float conversion.
// Refusals raise NotImplementedError.
Parsed parse_value(PyObject* v);

// Node object -> position, by value (nodes 0..n-1), by identity, then through
// the caller's dict.
class NodeIndex {
 public:
  NodeIndex(PyObject* nodes, PyObject* index);
  std::uint32_t lookup(PyObject* v) const;
  // Starts loading what lookup(v) will read (the address map's slot).
  void prefetch(PyObject* v) const {
    if (!identity_) by_address_.prefetch(reinterpret_cast<std::uintptr_t>(v));
  }
  std::uint64_t size() const { return n_; }

 private:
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
Vec<Attr> to_attrs(PyObject* o, const char* param);

struct Flags {
  bool all_int = true;
  bool has_hidden = false;
  bool any_int = false;
};

struct AdjRows {
  graph::Csr csr;
  Vec<Vec<double>> columns;  // one per attribute, one value per slot
};

// Walks adj[nodes[i]] for every node in list order into rows and columns,
// updating `flags` (one per attribute).
AdjRows read_adj(PyObject* nodes, const NodeIndex& index, PyObject* adj,
                 const Vec<Attr>& attrs, Vec<Flags>& flags, bool multigraph);

// The attribute names as text (a str each, else the cast TypeError naming
// str, without an argument note).
Vec<std::string> attr_names(const Vec<Attr>& attrs);

}  // namespace tamsel::lib
