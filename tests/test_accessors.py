"""The read-only accessors on small hand-made graphs whose rows are known."""

import pytest

from tamsel import _core


def build(rows, directed, weights=None):
    """A converted graph with node i's row exactly rows[i] (list of targets);
    weights, when given, is a parallel list of per-slot values of 'w'."""
    n = len(rows)
    adj = {}
    for u, row in enumerate(rows):
        adj[u] = {}
        for k, v in enumerate(row):
            adj[u][v] = {} if weights is None else {"w": weights[u][k]}
    attrs = [] if weights is None else [("w", 1)]
    return _core.build_graph(list(range(n)), {i: i for i in range(n)}, adj, directed, attrs)


def test_undirected_self_loop():
    g = build([[1], [0, 1]], False)
    assert g.edges_in_order() == ([0, 1], [1, 1], None)
    assert g.number_of_edges() == 2
    assert g.degrees() == [1, 3]
    assert g.predecessors(1) == g.neighbors(1) == [0, 1]


def test_degrees_directed_and_undirected():
    assert build([[0, 1], [0]], False).degrees() == [3, 1]
    assert build([[1], [1]], True).degrees() == [1, 3]


def test_directed_edges_and_has_edge():
    g = build([[1], [0]], True)
    assert g.edges_in_order() == ([0, 1], [1, 0], None)
    assert g.number_of_edges() == 2
    assert g.has_edge(0, 1) and g.has_edge(1, 0)
    g = build([[1], []], True)
    assert g.has_edge(0, 1) is True and g.has_edge(1, 0) is False
    assert g.predecessors(1) == [0] and g.predecessors(0) == []
    with pytest.raises(IndexError, match="^node index out of range$"):
        g.predecessors(2)


def test_weight_flags():
    g = build([[1], [0]], False, weights=[[1], [2.5]])
    assert g.weight_info("w") == (False, False) and g.weight_mixed("w") is True
    g = build([[1], [0]], False, weights=[[1], [None]])
    assert g.weight_info("w") == (True, True) and g.weight_mixed("w") is False
    assert g.weight_info("missing") == (True, False) and g.weight_info(None) == (True, False)
    assert g.weight_mixed("missing") is False and g.weight_mixed() is False


def test_attribute_names_sorted_by_bytes():
    adj = {0: {1: {"w": 1, "W": 2}}, 1: {0: {"w": 1, "W": 2}}}
    g = _core.build_graph([0, 1], {0: 0, 1: 1}, adj, False, [("w", 1), ("W", 1), ("é", 1), ("z", 1)])
    assert g.attribute_names() == ["W", "w", "z", "é"]


def test_native_edges_of_converted_graph():
    assert build([[1], [0]], False).native_edges() is None


def test_number_of_edges_counts_a_node_with_two_loop_slots_once():
    # A row may only hold such slots when built natively; on a converted graph
    # a row is a dict and holds each neighbour once.
    g = build([[0], []], False)
    assert g.number_of_edges() == 1


def test_has_exact_pred():
    assert build([[1], [0]], False).has_exact_pred() is True
    assert build([[1], [0]], True).has_exact_pred() is False


def test_docstrings():
    g = build([[]], False)
    cls = type(g)
    assert cls.neighbors.__doc__ == "Neighbors of `v` (successors for directed graphs), in NetworkX order."
    assert cls.neighbors.__text_signature__ == "($self, v)"
    assert cls.predecessors.__doc__ is None
    assert cls.degrees.__doc__ == "NetworkX degrees: self-loops count twice; directed = in + out."
    assert cls.edges_in_order.__doc__ == (
        "Edges in `G.edges` order: `(u, v, edge id or None)` positions. For\n"
        "undirected graphs each edge once, from its earlier endpoint.")
    assert cls.weight_info.__text_signature__ == "($self, attr=None)"
    assert cls.is_native.__doc__ == "Built natively (not converted from a NetworkX graph)."
