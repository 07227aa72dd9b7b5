// The Python form of a flat partition (components, generations): a new list
// holding one new list of ints per part, in order. Runs with the lock held.
#pragma once

#include "algorithms/traversal.h"
#include "py/convert.h"

namespace tamsel::lib {

inline py::Ref component_lists(const algorithms::traversal::Components& c) {
  py::Ref out = py::new_list(static_cast<Py_ssize_t>(c.count()));
  for (std::size_t k = 0; k < c.count(); ++k) py::list_set(out.get(), static_cast<Py_ssize_t>(k), py::list_of_u32(c.component(k)));
  return out;
}

}  // namespace tamsel::lib
