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
from corpus import convert, small_corpus, with_weights
from graph_bytes import decode, rows_of_csr


def value(x):
    return math.nan if x is None else float(x if isinstance(x, float) else operator.index(x))


def walk_in_order(nodes, index, adj, attrs, multigraph=False):
    """What build_graph reads, as a plain Python walk: rows of positions and
    one column per attribute (a multigraph's the first of the least values
    over its parallel edges)."""
    rows, columns = [], [[] for _ in attrs]
    for u in list(nodes):
        row = []
        for v, d in adj[u].items():
            row.append(index[v])
            for k, (name, default) in enumerate(attrs):
                if multigraph:
                    values = [value(e.get(name, default)) for e in d.values()]
                    columns[k].append(min(values))  # min keeps the first of equal values
                else:
                    columns[k].append(value(d.get(name, default)))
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


class Plain:
    """A node hashed and compared by identity."""


LABELS = {
    "int": lambda rows: list(range(rows)),
    "str": lambda rows: [f"n{i}" for i in range(rows)],
    "tuple": lambda rows: [(i, "t") for i in range(rows)],
    "object": lambda rows: [Plain() for _ in range(rows)],
}


def meddled(change, rows, width, label):
    """Nodes L[0..rows-1] (each row listing the next `width` other nodes),
    row 0's first weight being a Hook that runs change(adj, L). Returns the
    build_graph arguments."""
    L = LABELS[label](rows)
    adj = {L[u]: {L[v]: {"w": float(10 * u + v)} for v in range(rows) if v != u} for u in range(rows)}
    for u in adj:
        for v in list(adj[u])[width:]:
            del adj[u][v]
    adj[L[0]][next(iter(adj[L[0]]))]["w"] = Hook(lambda: change(adj, L))
    return L, {v: i for i, v in enumerate(L)}, adj


def replace_data(adj, L):
    adj[L[2]][L[0]] = {"w": 7.5}          # row 2, not walked yet: a new data dict


def set_weight(adj, L):
    adj[L[3]][L[0]]["w"] = 2.25           # row 3's own data dict, changed in place


def add_to_later_row(adj, L):
    adj[L[1]][L[3]] = {"w": 4.0}          # row 1 grows before its turn


def replace_later_row(adj, L):
    adj[L[2]] = {L[1]: {"w": 9.0}}        # row 2 is another dict at its turn


def replace_key_in_walked_row(adj, L):
    del adj[L[0]][L[2]]                   # same size: iteration goes on to the new key
    adj[L[0]][L[3]] = {"w": 8.0}


def replace_key_resizing(adj, L):
    # Five entries fill a small dict: the insertion after the deletion resizes
    # it, and the walk continues over the resized table.
    del adj[L[0]][L[4]]
    adj[L[0]][L[6]] = {"w": 8.5}


CHANGES = {
    "replace-data-of-a-later-row": (replace_data, 4, 3),
    "set-weight-of-a-later-row": (set_weight, 4, 3),
    "add-to-a-later-row": (add_to_later_row, 4, 2),
    "replace-a-later-row": (replace_later_row, 4, 3),
    "replace-key-in-the-row-walked": (replace_key_in_walked_row, 4, 2),
    "replace-key-resizing": (replace_key_resizing, 7, 5),
}


@pytest.mark.parametrize("kind", ["int", "float", "mixed", "missing", "none", "bool", "zero"])
def test_rows_read_ahead_match_the_in_order_walk(kind):
    for name, G in small_corpus():
        H = with_weights(G, kind, seed=len(G))
        multi = H.is_multigraph()
        if multi and kind == "none":
            continue
        attrs = [("weight", 1), ("absent", None)]
        g, nodes, index = convert(H, weights=[a for a, _ in attrs])
        expected = walk_in_order(nodes, index, H._adj, [("weight", 1), ("absent", 1)], multi)
        got = converted(g, attrs)
        assert got[0] == expected[0], name
        assert bits(got[1][0]) == bits(expected[1][0]), name


@pytest.mark.parametrize("label", LABELS)
@pytest.mark.parametrize("case", CHANGES, ids=list(CHANGES))
def test_callbacks_see_an_in_order_walk(case, label):
    change, rows, width = CHANGES[case]
    attrs = [("w", 1)]
    expected = walk_in_order(*meddled(change, rows, width, label), attrs)
    nodes, index, adj = meddled(change, rows, width, label)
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


class Collider:
    """A key of the caller's dicts that is no node: its hash equals an int
    node's, so lookups of that int compare with it (Python code)."""

    def __init__(self, h, seen):
        self.h, self.seen = h, seen

    def __hash__(self):
        return self.h

    def __eq__(self, other):
        self.seen.append(other)
        return False


def test_colliding_keys_are_compared_only_in_order():
    # Row 0 fails at once; the walk in order never reaches row 1, whose
    # lookups (of node 1001 in adj, of a fresh int 1000 in index) would
    # compare with the colliders.
    seen = []
    a, b = 1000, 1001
    fresh_a = int("1000")
    adj = {Collider(b, seen): {}, a: {"zz": {}}, b: {fresh_a: {}}}
    index = {Collider(a, seen): 0, a: 0, b: 1}
    seen.clear()  # making the dicts compared them
    with pytest.raises(ValueError, match="missing from G"):
        _core.build_graph([a, b], index, adj, True, [])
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
