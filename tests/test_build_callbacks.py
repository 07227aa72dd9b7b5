"""Python code run during a build: callbacks (a node's __eq__, a weight's
__index__, a mapping's __getitem__) that change the caller's objects while
the builders read them. The converter must read exactly what a strict
in-order Python walk reads (compared with one below), and no callback may
crash a builder or make it keep stale or foreign objects."""

import gc
import math
import operator
import struct

import pytest

from tamsel import _core
from graph_bytes import decode, rows_of_csr


def walk_in_order(nodes, index, adj, attrs):
    """What build_graph reads, as a plain Python walk: rows of positions and
    one column per attribute, or the exception the walk meets."""
    rows, columns = [], [[] for _ in attrs]
    for u in list(nodes):
        row = []
        for v, d in adj[u].items():
            row.append(index[v])
            for k, (name, default) in enumerate(attrs):
                x = d.get(name, default)
                columns[k].append(math.nan if x is None else float(x if isinstance(x, float) else operator.index(x)))
        rows.append(row)
    return rows, columns


def converted(g, attrs):
    """(rows, columns) of a converted graph, the columns as read from its bytes."""
    d = decode(g.__reduce__()[1][0])
    by_name = {c["name"].decode(): c["values"] for c in d["columns"]}
    return [g.neighbors(i) for i in range(len(g))], [by_name[name] for name, _ in attrs]


def bits(column):
    return struct.pack(f"<{len(column)}d", *column)


class Hook:
    """A weight whose integer conversion runs `change` (once) and gives 1."""

    def __init__(self, change):
        self.change = change

    def __index__(self):
        change, self.change = self.change, lambda: None
        change()
        return 1


def meddled(change, rows=4, width=3):
    """int nodes 0..rows-1 (undirected, each row listing every other node up
    to `width` entries), row 0's first weight being a Hook that runs
    change(adj). Returns the build_graph arguments."""
    adj = {u: {v: {"w": float(10 * u + v)} for v in range(rows) if v != u} for u in range(rows)}
    for u in adj:
        for v in list(adj[u])[width:]:
            del adj[u][v]
    adj[0][next(iter(adj[0]))]["w"] = Hook(lambda: change(adj))
    return list(range(rows)), {u: u for u in range(rows)}, adj


def replace_data(adj):
    adj[2][0] = {"w": 7.5}          # row 2, not walked yet: a new data dict


def set_weight(adj):
    adj[3][0]["w"] = 2.25           # row 3's own data dict, changed in place


def add_to_later_row(adj):
    adj[1][3] = {"w": 4.0}          # row 1 grows before its turn


def replace_later_row(adj):
    adj[2] = {1: {"w": 9.0}}        # row 2 is another dict at its turn


def replace_key_in_walked_row(adj):
    del adj[0][2]                   # same size: iteration goes on to the new key
    adj[0][3] = {"w": 8.0}


def replace_key_resizing(adj):
    # Five entries fill a small dict: the insertion after the deletion resizes
    # it, and the walk continues over the resized table.
    del adj[0][4]
    adj[0][6] = {"w": 8.5}


CHANGES = {
    "replace-data-of-a-later-row": (replace_data, 4, 3),
    "set-weight-of-a-later-row": (set_weight, 4, 3),
    "add-to-a-later-row": (add_to_later_row, 4, 2),
    "replace-a-later-row": (replace_later_row, 4, 3),
    "replace-key-in-the-row-walked": (replace_key_in_walked_row, 4, 2),
    "replace-key-resizing": (replace_key_resizing, 7, 5),
}


@pytest.mark.parametrize("case", CHANGES, ids=list(CHANGES))
def test_callbacks_see_an_in_order_walk(case):
    change, rows, width = CHANGES[case]
    attrs = [("w", 1)]
    expected = walk_in_order(*meddled(change, rows, width), attrs)
    nodes, index, adj = meddled(change, rows, width)
    g = _core.build_graph(nodes, index, adj, True, attrs)
    got = converted(g, attrs)
    assert got[0] == expected[0]
    assert [bits(c) for c in got[1]] == [bits(c) for c in expected[1]]
    assert g.weight_info("w") == (False, False)


def test_later_rows_are_not_read_before_an_earlier_error():
    seen = []

    class Adj(dict):
        def __getitem__(self, key):
            seen.append(key)
            return dict.__getitem__(self, key)

    adj = Adj({0: {9: {}}, 1: {}, 2: {}, 3: {}, 4: {}})
    with pytest.raises(ValueError, match="^adjacency refers to a node missing from G$"):
        _core.build_graph([0, 1, 2, 3, 4], {u: u for u in range(5)}, adj, True, [])
    assert seen == [0]
    # The same in an exact dict: a neighbour's equality that is Python code
    # runs only when its row's turn comes.
    seen.clear()

    class Key:
        def __init__(self, name):
            self.name = name

        def __hash__(self):
            seen.append(self.name)
            return 1

    nodes = ["a", Key("b"), Key("c")]
    index = {v: i for i, v in enumerate(nodes)}
    adj = {nodes[0]: {"zz": {}}, nodes[1]: {}, nodes[2]: {}}
    seen.clear()
    with pytest.raises(ValueError, match="missing from G"):
        _core.build_graph(nodes, index, adj, True, [])
    assert seen == []


@pytest.mark.parametrize("build", ["build_graph", "load_exact_pred"])
def test_a_freed_node_address_is_never_reused(build):
    # A callback replaces the last node by an equal string; the old object's
    # last reference was the list's. New strings of the same size are made
    # until one takes the old one's address (none can while the converter
    # holds the old node), and it appears as a neighbour in a later row. It
    # is no node of the graph.
    def fresh(s):
        return "".join(list(s))

    nodes = [fresh("node-a"), fresh("node-b"), fresh("node-c")]
    index = {"node-a": 0, "node-b": 1, "node-c": 2}
    held = []

    class Rows(dict):
        def __getitem__(self, key):
            row = dict.__getitem__(self, key)
            if key == "node-a":
                old = id(nodes[2])
                nodes[2] = "node-x".replace("x", "c")
                for _ in range(1000):
                    held.append("node-x".replace("x", "q"))
                    if id(held[-1]) == old:
                        break
                dict.__getitem__(self, "node-b")[held[-1]] = {}
            return row

    adj = Rows({"node-a": {}, "node-b": {}, "node-c": {}})
    with pytest.raises(ValueError, match="^adjacency refers to a node missing from G$"):
        if build == "build_graph":
            _core.build_graph(nodes, index, adj, True, [])
        else:
            # One edge node-c -> node-b, as the stranger would pose.
            g = _core.build_graph(["node-a", "node-b", "node-c"], index,
                                  {"node-a": {}, "node-b": {}, "node-c": {"node-b": {}}}, True, [])
            g.load_exact_pred(nodes, index, adj, [])


@pytest.mark.parametrize("build", ["build_graph", "load_exact_pred"])
def test_a_list_shrunk_during_the_walk_is_still_read_whole(build):
    nodes = ["a", "b", "c"]

    class Rows(dict):
        def __getitem__(self, key):
            if key == "a":
                del nodes[1:]
            return dict.__getitem__(self, key)

    adj = Rows(a={}, b={"c": {}}, c={"a": {}})
    index = {"a": 0, "b": 1, "c": 2}
    if build == "build_graph":
        g = _core.build_graph(nodes, index, adj, True, [])
        assert [g.neighbors(i) for i in range(3)] == [[], [2], [0]]
    else:
        g = _core.build_graph(["a", "b", "c"], index, {"a": {"c": {}}, "b": {}, "c": {"b": {}}}, True, [])
        g.load_exact_pred(nodes, index, adj, [])
        assert rows_of_csr(decode(g.__reduce__()[1][0])["exact"]["csr"]) == [[], [2], [0]]


class Rewriter:
    """A node whose equality test runs `change` on the dicts and lists that
    refer to it (the builder's own ones included, found through the garbage
    collector) and then says equal."""

    def __init__(self, change):
        self.change = change

    def __hash__(self):
        return 1

    def __eq__(self, other):
        for ref in gc.get_referrers(self):
            self.change(self, ref)
        return True


def rewrite_position(node, ref):
    if type(ref) is dict and any(k is node for k in ref):
        ref[node] = 10**6


def clear_list(node, ref):
    if type(ref) is list:
        ref.clear()


def drop_entries(node, ref):
    if type(ref) is dict and any(k is node for k in ref):
        del ref[node]


@pytest.mark.parametrize("change", [rewrite_position, drop_entries])
def test_native_build_refuses_a_node_dict_changed_by_a_callback(change):
    a = Rewriter(change)
    with pytest.raises(ValueError, match="^the node dict was changed while the graph was built$"):
        _core.build_native([(a, "x"), (Rewriter(change), "y")], None, False, "w")


def test_native_build_keeps_its_node_list_from_callbacks():
    a, b = Rewriter(clear_list), Rewriter(clear_list)
    g, nodes, index = _core.build_native([(a, "x"), (b, "y")], None, True, "w")
    assert nodes == [a, "x", "y"] and len(g) == 3
    assert g.native_edges()[:2] == ([0, 0], [1, 2])
