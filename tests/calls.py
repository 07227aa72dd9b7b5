"""The table of every registered method and module function of `_core`: each
parameter's conversion kind and a valid value, from which the bad-input,
reference-count, leak and concurrency tests make their calls.

A method or module function that gets registered needs one `Entry` here
(test_bad_input checks that none is missing and that the parameters match
the registered text signature). A parameter is `P(name, kind, valid)`;
`valid` is a value, or `From(lambda f: ...)` computed from the fixture `f`
(its graph `f.g`, NetworkX graph `f.G`, `f.nodes`, `f.index`).
"""

import math
import struct

import networkx as nx
import numpy as np

from tamsel import _core

# Stands for the node count of the fixture graph in out-of-range values.
AT_N = object()


class From:
    def __init__(self, make):
        self.make = make


class Kind:
    """A conversion kind: the refused values (value, exception type, exact
    message or None for the interpreter's own text), the accepted other
    forms of a valid value (each a function of the valid value), and the
    values that convert but fail the method's later check (`checked`,
    each with its exception and message, raised without a note)."""

    def __init__(self, name, bad, forms=(), checked=(), optional=False):
        self.name = name
        self.bad = list(bad)
        self.forms = list(forms)
        self.checked = list(checked)
        self.optional = optional

    def opt(self):
        """The same kind where None (or omitting it) means absent."""
        return Kind(f"opt_{self.name}", [b for b in self.bad if b[0] is not None], self.forms,
                    self.checked, optional=True)

    def __repr__(self):
        return self.name


class StrSub(str):
    pass


class BytesSub(bytes):
    pass


class ListSub(list):
    pass


class DictSub(dict):
    pass


class TupleSub(tuple):
    pass


def _index_form(v):
    from refcount import Idx
    return Idx(v)


def _real_form(v):
    from refcount import Real
    return Real(float(v))


OUT_OF_RANGE = "node index out of range"
SEQ = "'{}' object is not an instance of 'Sequence'"
CAST = "'{}' object is not an instance of '{}'"
SEQ_ITEM_RANGE = "out of range integral type conversion attempted"

POSITION = Kind("position", [
    (-1, OverflowError, None),
    (2**64, OverflowError, None),
    (1.0, TypeError, None),
    ("0", TypeError, None),
    (None, TypeError, None),
], forms=[np.int64, _index_form], checked=[
    # 2**32 and 2**32 + 1 catch a position cut to 32 bits before the check.
    (AT_N, IndexError, OUT_OF_RANGE),
    (2**32, IndexError, OUT_OF_RANGE),
    (2**32 + 1, IndexError, OUT_OF_RANGE),
    (2**64 - 1, IndexError, OUT_OF_RANGE),
])

SIGNED = Kind("signed", [
    (2**63, OverflowError, None),
    (-(2**63) - 1, OverflowError, None),
    (1.0, TypeError, None),
    ("0", TypeError, None),
    (None, TypeError, None),
], forms=[np.int64, _index_form])

COUNT = Kind("count", [
    (-1, OverflowError, None),
    (2**64, OverflowError, None),
    (1.5, TypeError, None),
    ("3", TypeError, None),
    (None, TypeError, None),
], forms=[np.uint64, _index_form])

POSITIONS = Kind("positions", [
    ("12", TypeError, None),
    (5, TypeError, SEQ.format("int")),
    ({0}, TypeError, SEQ.format("set")),
    ({0: 0}, TypeError, SEQ.format("dict")),
    (iter([0]), TypeError, SEQ.format("list_iterator")),
    (None, TypeError, "'None' is not an instance of 'Sequence'"),
    ([0, 2**32], OverflowError, SEQ_ITEM_RANGE),
    ([-1], OverflowError, SEQ_ITEM_RANGE),
    ([2**64], OverflowError, None),
    ([0, 1.0], TypeError, None),
    ([None], TypeError, None),
    (["0"], TypeError, None),
], forms=[tuple, lambda v: np.array(v, dtype=np.int64), lambda v: [_index_form(x) for x in v]], checked=[
    ([AT_N], IndexError, OUT_OF_RANGE),
    ([0, 2**32 - 1], IndexError, OUT_OF_RANGE),
])

FLOAT = Kind("float", [
    ("x", TypeError, None),
    (None, TypeError, None),
    (1j, TypeError, None),
    (10**400, OverflowError, None),
    (b"1", TypeError, None),
], forms=[np.float64, _real_form])

FLOATS = Kind("floats", [
    ("ab", TypeError, None),
    (5, TypeError, SEQ.format("int")),
    (None, TypeError, "'None' is not an instance of 'Sequence'"),
    ({1.0}, TypeError, SEQ.format("set")),
    ([1.0, None], TypeError, None),
    (["1.0"], TypeError, None),
    ([10**400], OverflowError, None),
], forms=[tuple, lambda v: np.array(v, dtype=np.float64), lambda v: [_real_form(x) for x in v]])

FLAG = Kind("flag", [
    (1, TypeError, CAST.format("int", "bool")),
    (0, TypeError, CAST.format("int", "bool")),
    (None, TypeError, "'None' is not an instance of 'bool'"),
    ("True", TypeError, CAST.format("str", "bool")),
    (np.int64(1), TypeError, CAST.format("int64", "bool")),
], forms=[np.bool_])

NAME = Kind("name", [
    (5, TypeError, CAST.format("int", "str")),
    (b"weight", TypeError, CAST.format("bytes", "str")),
    (None, TypeError, "'None' is not an instance of 'str'"),
], forms=[StrSub])

# An edge attribute name that selects a weight column: a name a converted
# graph does not hold is refused after conversion.
WEIGHT = Kind("weight", NAME.bad, NAME.forms, checked=[
    ("zz", NotImplementedError, 'edge attribute "zz" was not converted'),
])

BYTES = Kind("bytes", [
    ("x", TypeError, CAST.format("str", "bytes")),
    (bytearray(b"x"), TypeError, CAST.format("bytearray", "bytes")),
    (memoryview(b"x"), TypeError, CAST.format("memoryview", "bytes")),
    (None, TypeError, "'None' is not an instance of 'bytes'"),
], forms=[BytesSub])

LIST = Kind("list", [
    ((), TypeError, CAST.format("tuple", "list")),
    (None, TypeError, "'None' is not an instance of 'list'"),
], forms=[ListSub])

DICT = Kind("dict", [
    ([], TypeError, CAST.format("list", "dict")),
    (None, TypeError, "'None' is not an instance of 'dict'"),
], forms=[DictSub])

WEIGHT_ATTRS = Kind("weight_attrs", [
    ("ab", TypeError, None),
    (5, TypeError, SEQ.format("int")),
    (None, TypeError, "'None' is not an instance of 'Sequence'"),
    ([["weight", 1]], TypeError, CAST.format("list", "tuple")),
    ([("weight", 1, 2)], ValueError, "expected tuple of length 2, but got tuple of length 3"),
    ([("weight",)], ValueError, "expected tuple of length 2, but got tuple of length 1"),
], forms=[tuple, lambda v: [TupleSub(t) for t in v]])

# Positions that may not repeat (indegrees_after's processed nodes).
DISTINCT_POSITIONS = Kind("distinct_positions", POSITIONS.bad, POSITIONS.forms, POSITIONS.checked)

# Edge endpoints of build_rx: positions compared with the node count later,
# by the builder itself.
EDGE_ENDS = Kind("edge_ends", POSITIONS.bad, POSITIONS.forms)

FLAGS = Kind("flags", [
    ("ab", TypeError, None),
    (5, TypeError, SEQ.format("int")),
    (None, TypeError, "'None' is not an instance of 'Sequence'"),
    ({True}, TypeError, SEQ.format("set")),
    ([True, 1], TypeError, CAST.format("int", "bool")),
    ([None], TypeError, "'None' is not an instance of 'bool'"),
], forms=[tuple, lambda v: np.array(v, dtype=bool)])

# Passed through unconverted; the method itself says what it accepts.
OBJECT = Kind("object", [])


class P:
    def __init__(self, name, kind, valid):
        self.name, self.kind, self.valid = name, kind, valid


class Entry:
    """One registered callable. `graph` picks the fixture graph of a method;
    `extra` lists further refusals as (overrides, exception, message, note)
    with note a parameter name or False for none."""

    def __init__(self, qualname, params=(), graph="di", extra=()):
        self.qualname = qualname
        self.params = list(params)
        self.graph = graph
        self.extra = list(extra)

    @property
    def name(self):
        return self.qualname.rpartition(".")[2]

    @property
    def is_method(self):
        return self.qualname.startswith(("CoreGraph.", "AllPaths."))

    def __repr__(self):
        return self.qualname


def _arrays(values, code):
    return struct.pack(f"<{len(values)}{code}", *values)


VECTOR = "vector length must equal the node count"


def _backward_weight(f):
    """"weight", after loading G._pred's order where a distance column needs it."""
    if f.G.is_directed():
        f.g.load_exact_pred(f.nodes, f.index, f.G._pred, [("weight", 1)], False)
    return "weight"

ENTRIES = [
    # Module functions.
    Entry("build_graph", [
        P("nodes", LIST, From(lambda f: f.nodes)),
        P("index", DICT, From(lambda f: f.index)),
        P("succ", OBJECT, From(lambda f: f.G._adj)),
        P("directed", FLAG, True),
        P("weight_attrs", WEIGHT_ATTRS, [("weight", 1)]),
        P("multigraph", FLAG, False),
    ]),
    Entry("_core_graph_from_bytes", [
        P("data", BYTES, From(lambda f: f.g.__reduce__()[1][0])),
    ], extra=[({"data": b"TMS3"}, ValueError, "malformed tamsel graph data", False)]),
    Entry("build_native", [
        P("edges", OBJECT, [("a", "b", 2.5), ("b", "c", {"w": 1, "x": 0.5}), ("c", "a")]),
        P("nodes", OBJECT, ["c"]),
        P("directed", FLAG, True),
        P("weight", NAME, "weight"),
    ]),
    Entry("build_native_arrays", [
        P("src", BYTES, _arrays([0, 1, 2, 2], "q")),
        P("dst", BYTES, _arrays([1, 2, 0, 3], "q")),
        P("weights", BYTES.opt(), _arrays([1.0, 2.5, 0.5, 4.0], "d")),
        P("num_nodes", COUNT.opt(), 6),
        P("directed", FLAG, True),
        P("weight", NAME, "weight"),
    ]),
    Entry("build_rx", [
        P("n", COUNT, 5),
        P("directed", FLAG, True),
        P("src", EDGE_ENDS, [0, 1, 1, 4, 3]),
        P("dst", EDGE_ENDS, [1, 2, 1, 0, 3]),
        P("costs", FLOATS.opt(), [1.0, 2.5, 0.5, 4.0, 0.0]),
    ], extra=[
        ({"dst": [1, 2]}, ValueError, "edge arrays differ in length", False),
        ({"costs": [1.0]}, ValueError, "edge arrays differ in length", False),
        ({"src": [0, 1, 1, 5, 3]}, ValueError, "edge endpoint out of range", False),
        ({"n": 2**32}, ValueError, "node count 4294967296 exceeds 4294967295", False),
    ]),
    Entry("_py_sum", [
        P("values", FLOATS, [0.1, 0.2, 0.3, 1e16, -1e16]),
        P("compensated", FLAG, True),
    ]),
    # CoreGraph methods.
    Entry("CoreGraph.__reduce__"),
    Entry("CoreGraph.load_exact_pred", [
        P("nodes", LIST, From(lambda f: f.nodes)),
        P("index", DICT, From(lambda f: f.index)),
        P("pred", OBJECT, From(lambda f: f.G._pred)),
        P("weight_attrs", WEIGHT_ATTRS, [("weight", 1)]),
        P("multigraph", FLAG, False),
    ]),
    Entry("CoreGraph.has_exact_pred"),
    Entry("CoreGraph.is_native"),
    Entry("CoreGraph.neighbors", [P("v", POSITION, 2)]),
    Entry("CoreGraph.predecessors", [P("v", POSITION, 3)]),
    Entry("CoreGraph.has_edge", [P("u", POSITION, 2), P("v", POSITION, 3)]),
    Entry("CoreGraph.degrees"),
    Entry("CoreGraph.edges_in_order"),
    Entry("CoreGraph.native_edges"),
    Entry("CoreGraph.attribute_names"),
    Entry("CoreGraph.number_of_edges"),
    Entry("CoreGraph.weight_info", [P("attr", NAME.opt(), "weight")]),
    Entry("CoreGraph.weight_mixed", [P("attr", NAME.opt(), "weight")]),
    Entry("CoreGraph.bfs_lengths", [P("source", POSITION, 0), P("cutoff", FLOAT, 3.0)]),
    Entry("CoreGraph.dijkstra_lengths", [
        P("source", POSITION, 0), P("weight", WEIGHT.opt(), "weight"), P("cutoff", FLOAT.opt(), 6.0),
    ]),
    Entry("CoreGraph.betweenness", [
        P("weight", WEIGHT.opt(), "weight"), P("endpoints", FLAG, True), P("sources", POSITIONS.opt(), [0, 2, 2]),
    ]),
    Entry("CoreGraph.edge_betweenness", [
        P("weight", WEIGHT.opt(), "weight"), P("sources", POSITIONS.opt(), [4, 0, 4]),
    ]),
    Entry("CoreGraph.closeness", [
        P("distance", WEIGHT.opt(), From(_backward_weight)), P("wf_improved", FLAG, False),
        P("sources", POSITIONS.opt(), [5, 1, 5]),
    ], graph="un"),
    Entry("CoreGraph.pagerank", [
        P("alpha", FLOAT, 0.85),
        P("personalization", FLOATS.opt(), From(lambda f: [1.0 + (i % 3) for i in range(len(f.g))])),
        P("max_iter", COUNT, 100),
        P("tol", FLOAT, 1e-6),
        P("nstart", FLOATS.opt(), From(lambda f: [1.0] * len(f.g))),
        P("weight", WEIGHT.opt(), "weight"),
        P("dangling", FLOATS.opt(), From(lambda f: [0.5 + (i % 2) for i in range(len(f.g))])),
        P("return_previous", FLAG, False),
    ], extra=[
        ({"personalization": From(lambda f: [1.0] * (len(f.g) - 1))}, ValueError, VECTOR, False),
        ({"nstart": From(lambda f: [1.0] * (len(f.g) + 1))}, ValueError, VECTOR, False),
        ({"dangling": []}, ValueError, VECTOR, False),
    ]),
    Entry("CoreGraph.bfs_stats", [P("sources", POSITIONS.opt(), [1, 0, 1]), P("reverse", FLAG, True)]),
    Entry("CoreGraph.dijkstra_stats", [P("weight", WEIGHT, "weight"), P("sources", POSITIONS.opt(), [3, 0])]),
    Entry("CoreGraph.bfs_many", [P("sources", POSITIONS, [2, 0, 2]), P("cutoff", FLOAT, 2.0)]),
    Entry("CoreGraph.dijkstra_many", [
        P("sources", POSITIONS, [5, 1]), P("weight", WEIGHT.opt(), "weight"), P("cutoff", FLOAT.opt(), math.inf),
    ]),
    Entry("CoreGraph.bfs_tree", [P("source", POSITION, 0), P("cutoff", FLOAT, 2.5), P("reverse", FLAG, True)],
          graph="native"),
    Entry("CoreGraph.reachable", [P("source", POSITION, 1), P("reverse", FLAG, True)]),
    Entry("CoreGraph.bidirectional_dijkstra", [
        P("source", POSITION, 0), P("target", POSITION, 4), P("weight", WEIGHT.opt(), "weight"),
    ], graph="un"),
    Entry("CoreGraph.bfs_edges", [P("source", POSITION, 0), P("depth_limit", SIGNED, 3), P("reverse", FLAG, True)],
          graph="native"),
    Entry("CoreGraph.dfs_forward", [P("starts", POSITIONS.opt(), [3, 0, 3]), P("depth_limit", SIGNED, 2)]),
    Entry("CoreGraph.bidirectional_bfs", [P("source", POSITION, 0), P("target", POSITION, 4)], graph="native"),
    Entry("CoreGraph.bfs_tree_many", [P("sources", POSITIONS, [2, 0, 2]), P("cutoff", FLOAT, 2.0)]),
    Entry("CoreGraph.connected_components"),
    Entry("CoreGraph.rx_scc"),
    Entry("CoreGraph.rx_toposort"),
    Entry("CoreGraph.rx_dijkstra", [P("source", POSITION, 1), P("goal", COUNT.opt(), 3)]),
    Entry("CoreGraph.strongly_connected_components"),
    Entry("CoreGraph.weakly_connected_components"),
    Entry("CoreGraph.indegrees_after", [P("processed", DISTINCT_POSITIONS, [2, 0])], extra=[
        ({"processed": [1, 0, 1]}, ValueError, "position 1 is repeated in processed", False),
    ]),
    Entry("CoreGraph.topological_generations"),
    Entry("CoreGraph.core_number"),
    Entry("CoreGraph.is_bipartite"),
    Entry("CoreGraph.greedy_color"),
    # The undirected fixture settles; on the directed one the passes need not.
    Entry("CoreGraph.label_propagation", [P("order", POSITIONS, From(lambda f: [len(f.g) - 1, *range(len(f.g))]))],
          graph="un"),
    Entry("CoreGraph.kruskal", [P("weight", WEIGHT.opt(), "weight"), P("maximum", FLAG, True)]),
    # The target of dijkstra_tree is not compared with the node count.
    Entry("CoreGraph.dijkstra_tree", [
        P("source", POSITION, 0), P("weight", WEIGHT.opt(), "weight"), P("cutoff", FLOAT.opt(), 6.0),
        P("target", COUNT.opt(), 4), P("reverse", FLAG, False),
    ]),
    Entry("CoreGraph.dijkstra_path", [
        P("source", POSITION, 0), P("target", POSITION, 4), P("weight", WEIGHT.opt(), "weight"),
        P("cutoff", FLOAT.opt(), 9.0),
    ]),
    Entry("CoreGraph.all_shortest_paths", [
        P("source", POSITION, 0), P("target", POSITION, 3), P("weight", WEIGHT.opt(), "weight"),
        P("skip_ends_pass", FLAG, True),
    ]),
    Entry("CoreGraph.dijkstra_tree_many", [
        P("sources", POSITIONS, [5, 1, 5]), P("weight", WEIGHT.opt(), "weight"), P("cutoff", FLOAT.opt(), 3.5),
    ]),
    # Called on a new walk of the fixture each time (see `target`).
    Entry("AllPaths.next_path"),
    Entry("CoreGraph.harmonic", [
        P("sources", POSITIONS, [2, 0, 2]),
        P("in_nbunch", FLAGS, From(lambda f: [i % 3 != 1 for i in range(len(f.g))])),
        P("weight", WEIGHT.opt(), "weight"),
    ], extra=[
        ({"in_nbunch": From(lambda f: [True] * (len(f.g) - 1))}, ValueError, "in_nbunch must have one value per node",
         False),
        ({"in_nbunch": From(lambda f: [False] * (len(f.g) + 1))}, ValueError,
         "in_nbunch must have one value per node", False),
    ]),
    Entry("CoreGraph.triangle_counts", [P("nodes", POSITIONS.opt(), [3, 0, 3]), P("successors_only", FLAG, True)]),
    Entry("CoreGraph.eigenvector", [
        P("order", POSITIONS, [0, 1, 2, 3, 4, 5, 2]),
        P("x0", FLOATS, From(lambda f: [1 / len(f.g)] * len(f.g))),
        P("weight", WEIGHT.opt(), "weight"),
        P("max_iter", COUNT, 50),
        P("tol", FLOAT, 1e-6),
        P("hypot", OBJECT, math.hypot),
        P("compensated_sum", FLAG, True),
    ], extra=[
        ({"x0": [0.5] * 5}, ValueError, "x0 must have one value per node", False),
        ({"hypot": None}, TypeError, None, False),
    ]),
    Entry("CoreGraph.katz", [
        P("order", POSITIONS, [0, 1, 2, 3, 4, 5]),
        P("alpha", FLOAT, 0.1),
        P("beta", FLOAT, 1.0),
        P("weight", WEIGHT.opt(), "weight"),
        P("max_iter", COUNT, 200),
        P("tol", FLOAT, 1e-6),
        P("compensated_sum", FLAG, False),
    ]),
]

BY_NAME = {e.qualname: e for e in ENTRIES}


def fixture_graph(kind):
    """A small weighted graph with rows that are not in position order
    ("di", "un", "native"), or a larger directed one ("big": 300 nodes, for
    workloads whose leaks must show and positions beyond the small ints)."""
    if kind == "big":
        G = nx.gnm_random_graph(300, 1500, seed=7, directed=True)
        for u, v, d in G.edges(data=True):
            d["weight"] = 0.5 + (u * 7 + v) % 5
        return G
    G = nx.DiGraph() if kind in ("di", "native") else nx.Graph()
    G.add_nodes_from(range(6))
    for u, v, w in [(0, 5, 4), (0, 1, 1.5), (1, 2, 2), (2, 0, 0.5), (2, 3, 1), (3, 4, 2.5),
                    (4, 5, 1), (5, 3, 3.0), (5, 1, 0.25)]:
        G.add_edge(u, v, weight=w)
    return G


class Fixture:
    def __init__(self, kind):
        self.G = fixture_graph(kind)
        self.nodes = list(self.G)
        self.index = {v: i for i, v in enumerate(self.nodes)}
        if kind == "native":
            edges = [(u, v, d["weight"]) for u, v, d in self.G.edges(data=True)]
            self.g, _, _ = _core.build_native(edges, self.nodes, True, "weight")
        else:
            # "__rx_cost__" (absent, so 1 per edge) is the cost column of rx_dijkstra.
            self.g = _core.build_graph(self.nodes, self.index, self.G._adj, self.G.is_directed(),
                                       [("weight", 1), ("__rx_cost__", 1)], False)


def resolve(value, f):
    if isinstance(value, From):
        return value.make(f)
    if value is AT_N:
        return len(f.g)
    if isinstance(value, list):
        return [resolve(v, f) for v in value]
    return value


def target(entry, f):
    """The bound callable of `entry`: a method of the fixture's graph, a
    module function, or, for AllPaths, the method of a new walk of the
    fixture per call (so that every call gives the same answer)."""
    if entry.qualname.startswith("AllPaths."):
        def call(*args, **kwargs):
            walk = f.g.all_shortest_paths(0, 3, "weight", True)
            return getattr(walk, entry.name)(*args, **kwargs)
        return call
    if entry.is_method:
        return getattr(f.g, entry.name)
    return getattr(_core, entry.name)


def valid_args(entry, f):
    return [resolve(p.valid, f) for p in entry.params]


def registered():
    """Qualified names of every method of CoreGraph and AllPaths that takes
    arguments or none, and every module function, as registered."""
    names = [f"{cls.__name__}.{n}" for cls in (_core.CoreGraph, _core.AllPaths) for n, v in vars(cls).items()
             if getattr(v, "__text_signature__", None) and n != "__len__"]
    names += [n for n in _core.__all__ if n not in ("CoreGraph", "AllPaths")]
    return names


def canonical(value):
    """A comparable form of a result: its repr (exact for floats: -0.0 and
    NaN included), with graphs replaced by their serialized bytes."""
    if isinstance(value, _core.CoreGraph):
        return ("graph", value.__reduce__()[1][0])
    if isinstance(value, _core.AllPaths):
        paths = []
        while (p := value.next_path()) is not None:
            paths.append(p)
        return ("paths", repr(paths))
    if type(value) is tuple and any(isinstance(v, _core.CoreGraph) for v in value):
        return tuple(canonical(v) for v in value)
    return repr(value)
