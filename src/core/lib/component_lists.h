// The Python form of a flat partition (components, generations): a new list
// holding one new list of ints per part, in order. Runs with the lock held.
#pragma once

#include "algorithms/traversal/traversal.h"
#include "py/convert.h"

namespace tamsel::lib {

// Pauses the cyclic garbage collector while a large result is built: every
// new list is tracked at once, and each collection that the allocations set
// off would walk the partly built result again (a giant component's list in
// full) although none of it can be garbage. Only allocations happen in
// between, so no Python code runs; the collector resumes as it was.
class CollectorPause {
 public:
  CollectorPause() : was_enabled_(PyGC_Disable()) {}
  ~CollectorPause() {
    if (was_enabled_) PyGC_Enable();
  }
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;

 private:
  int was_enabled_;
};

inline py::Ref component_lists(const algorithms::traversal::Components& c) {
  CollectorPause pause;
  py::Ref out = py::new_list(static_cast<Py_ssize_t>(c.count()));
  for (std::size_t k = 0; k < c.count(); ++k)
    py::list_set(out.get(), static_cast<Py_ssize_t>(k), py::list_of_u32(c.component(k)));
  return out;
}

}  // namespace tamsel::lib
