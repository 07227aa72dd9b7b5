// Declarations of the Python methods of CoreGraph and the module functions,
// one family per source file of lib/. Each is a thin wrapper: bind, convert,
// check, run the algorithm without the lock, build the result.
#pragma once

#include "lib/objects.h"

namespace tamsel::lib {

// Module functions.
TAMSEL_FUNCTION(fn_build_graph);

// Graph accessors (accessors.cpp).
TAMSEL_METHOD_NOARGS(method_has_exact_pred);
TAMSEL_METHOD_NOARGS(method_is_native);
TAMSEL_METHOD(method_neighbors);
TAMSEL_METHOD(method_predecessors);
TAMSEL_METHOD(method_has_edge);
TAMSEL_METHOD_NOARGS(method_degrees);
TAMSEL_METHOD_NOARGS(method_edges_in_order);
TAMSEL_METHOD_NOARGS(method_native_edges);
TAMSEL_METHOD_NOARGS(method_attribute_names);
TAMSEL_METHOD_NOARGS(method_number_of_edges);
TAMSEL_METHOD(method_weight_info);
TAMSEL_METHOD(method_weight_mixed);

}  // namespace tamsel::lib
