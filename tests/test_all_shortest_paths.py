"""all_shortest_paths and AllPaths.next_path against NetworkX's
all_shortest_paths (with skip_ends_pass=True, the walk NetworkX 3.6.1
does): the same paths in the same order, repetitions included, for BFS and
weighted predecessors; zero-weight cycles with both settings; contradictions;
the exclusive borrow; an AllPaths that outlives its graph."""

import gc
import itertools
import random
import sys
import threading

import networkx as nx
import pytest

from corpus import assert_call_fails, convert, weighted_corpus
from tamsel import _core

# No infinite weights: every node at distance inf precedes every other, and
# both walks then wander through exponentially many dead ends.
KINDS = [None, "int", "float", "tiefloat", "zero", "mixed", "missing", "none", "neg"]
CONTRADICTION = ("Contradictory paths found:", "negative weights?")
CAP = 300  # paths compared per pair: zero weights can make the count explode


CASES = list(weighted_corpus(KINDS, seed_offset=5))


def walk(ap, nodes, cap=CAP):
    """Up to `cap` paths as node lists, then whether the walk was over."""
    out = []
    for _ in range(cap):
        p = ap.next_path()
        if p is None:
            return out, True
        out.append([nodes[v] for v in p])
    return out, ap.next_path() is None and ap.next_path() is None


def nx_walk(G, s, t, weight, cap=CAP):
    try:
        gen = nx.all_shortest_paths(G, s, t, weight=weight)
        out = list(itertools.islice(gen, cap))
    except nx.NetworkXNoPath:
        return None
    except ValueError as e:
        return e.args
    return out, next(gen, None) is None


def native_walk(g, nodes, s, t, weight, skip_ends_pass=True):
    try:
        ap = g.all_shortest_paths(s, t, weight, skip_ends_pass)
    except ValueError as e:
        return e.args
    return None if ap is None else walk(ap, nodes)


@pytest.mark.parametrize("name,G,weight", CASES, ids=[c[0] for c in CASES])
def test_paths_match_networkx(name, G, weight):
    try:
        g, nodes, index = convert(G)
    except NotImplementedError as e:
        assert G.is_multigraph() and weight is not None, e  # None among parallel edges
        pytest.skip(f"refused by the converter: {e}")
    targets = list(G)[::3]
    for s in list(G)[:3]:
        for t in targets:
            assert native_walk(g, nodes, index[s], index[t], weight) == nx_walk(G, s, t, weight), (s, t)


def test_zero_weight_cycles_against_networkx():
    # Cycles of total length zero put nodes already on the path into the
    # predecessor lists: only skip_ends_pass=True walks as NetworkX does,
    # and every walk ends.
    rng = random.Random(11)
    differ = 0
    for seed in range(150):
        G = nx.gnp_random_graph(7, 0.35, seed=seed, directed=True)
        for u, v, d in G.edges(data=True):
            d["weight"] = rng.choice([0, 0, 0.0, 1, 2.5])
        g, nodes, index = convert(G)
        for s, t in [(0, 6), (1, 5), (3, 3)]:
            expected = nx_walk(G, s, t, "weight", cap=10**6)
            assert native_walk(g, nodes, s, t, "weight") == expected, (seed, s, t)
            plain = native_walk(g, nodes, s, t, "weight", skip_ends_pass=False)
            assert plain is None or plain[1]  # ends too
            differ += plain != expected
    assert differ  # the setting matters on some of these graphs


def digraph(edges):
    G = nx.DiGraph()
    for u, v, w in edges:
        G.add_edge(u, v, weight=w)
    return G


@pytest.mark.parametrize("edges,weight,skip,expected", [
    # Square s-a, s-b, a-t, b-t (undirected, BFS): pred[t] = [a, b].
    (None, None, False, [["s", "a", "t"], ["s", "b", "t"]]),
    ([("s", "a", 0), ("a", "s", 0), ("a", "t", 1)], "weight", False, [["s", "a", "t"]]),
    ([("s", "a", 0), ("a", "s", 0), ("a", "t", 1)], "weight", True, [["s", "a", "t"]] * 2),
    # A path ending at a source with predecessors comes back after each excursion.
    ([("s", "t", 1), ("s", "a", 0), ("a", "s", 0)], "weight", False, [["s", "t"]] * 2),
    ([("s", "t", 1), ("s", "a", 0), ("a", "s", 0)], "weight", True, [["s", "t"]] * 2),
])
def test_hand_walks(edges, weight, skip, expected):
    if edges is None:
        G = nx.Graph([("s", "a"), ("s", "b"), ("a", "t"), ("b", "t")])
    else:
        G = digraph(edges)
    g, nodes, index = convert(G)
    ap = g.all_shortest_paths(index["s"], index["t"], weight, skip)
    assert walk(ap, nodes) == (expected, True)
    assert [ap.next_path() for _ in range(3)] == [None] * 3


def test_source_is_target_and_unreached_targets():
    G = digraph([(0, 1, 1.0), (1, 2, None), (3, 0, 1.0)])
    G.add_node(4)
    g, nodes, index = convert(G)
    for weight in (None, "weight"):
        ap = g.all_shortest_paths(0, 0, weight)
        assert ap.next_path() == [0] and ap.next_path() is None
    assert g.all_shortest_paths(0, 4) is None and g.all_shortest_paths(0, 3, "weight") is None
    # Reachable only through a hidden edge: unreached with the weight, not without.
    assert g.all_shortest_paths(0, 2, "weight") is None
    assert g.all_shortest_paths(0, 2).next_path() == [0, 1, 2]


def test_contradiction_raises_before_any_object_is_made():
    G = digraph([(0, 1, 1.0), (0, 2, 2.0), (2, 1, -2.0), (1, 3, 1.0)])
    g, _, _ = convert(G)
    with pytest.raises(ValueError) as info:
        g.all_shortest_paths(0, 3, "weight")
    assert info.value.args == CONTRADICTION
    assert g.all_shortest_paths(0, 3).next_path() == [0, 1, 3]


def test_parallel_slots_of_equal_weight_repeat_paths():
    # Each slot is one entry of a predecessor list, so a path through two
    # parallel slots comes twice (a graph read from bytes may hold them).
    from graph_bytes import native_stream
    g = _core._core_graph_from_bytes(native_stream(3, True, [(0, 1), (0, 1), (1, 2)], [("w", [1.0] * 3, [2] * 3)]))
    for weight in (None, "w"):
        assert walk(g.all_shortest_paths(0, 2, weight, True), [0, 1, 2]) == ([[0, 1, 2]] * 2, True)


def test_native_graph_unknown_name_means_unit_weights():
    g, nodes, index = _core.build_native([("a", "b", 5.0), ("b", "d", 1.0), ("a", "c", 1.0), ("c", "d", 1.0)],
                                         None, True, "w")
    a, d = index["a"], index["d"]
    unit = walk(g.all_shortest_paths(a, d, "nope"), nodes)
    assert unit == walk(g.all_shortest_paths(a, d), nodes) == ([["a", "b", "d"], ["a", "c", "d"]], True)
    assert walk(g.all_shortest_paths(a, d, "w"), nodes) == ([["a", "c", "d"]], True)


def test_outlives_its_graph():
    G = nx.grid_2d_graph(4, 4)
    g, nodes, index = convert(G)
    ap = g.all_shortest_paths(index[(0, 0)], index[(3, 3)], "weight")
    expected = list(nx.all_shortest_paths(G, (0, 0), (3, 3), weight="weight"))
    del g
    gc.collect()
    assert walk(ap, nodes) == (expected, True) and len(expected) == 20


def test_no_constructor():
    with pytest.raises(TypeError):
        _core.AllPaths()
    assert _core.AllPaths.__doc__ == "Lazy iterator over `all_shortest_paths` results (node positions)."
    assert _core.AllPaths.next_path.__text_signature__ == "($self)"


def reentrant_calls(ap, run_inside):
    """Calls ap.next_path() with a garbage-collector callback that, once,
    runs `run_inside()` while the call is still making its result list.
    Returns (result of the call, what run_inside returned, or None if the
    collector did not run inside the call)."""
    seen = []

    def callback(phase, info):
        if phase == "start" and not seen:
            seen.append(run_inside())

    old = gc.get_threshold()
    gc.collect()
    # Empty the interpreter's free list of lists, so that the result list is
    # a new allocation, and leave the collector's count above the threshold:
    # that allocation starts a collection (up to 3.11 collections run inside
    # allocations).
    hold = [[] for _ in range(100)]
    gc.set_threshold(1)
    gc.callbacks.append(callback)
    try:
        result = ap.next_path()
    finally:
        gc.callbacks.remove(callback)
        gc.set_threshold(*old)
    del hold
    return result, (seen[0] if seen else None)


def capture(call):
    try:
        return ("ok", call())
    except RuntimeError as e:
        return ("raised", str(e))


def on_another_thread(call):
    out = []
    t = threading.Thread(target=lambda: out.append(capture(call)))
    t.start()
    t.join()
    return out[0]


# From 3.12 on the collector runs only between bytecodes, after the call
# has returned: no Python code can run inside next_path there.
@pytest.mark.skipif(sys.version_info >= (3, 12), reason="nothing runs inside next_path on this interpreter")
@pytest.mark.parametrize("inside", ["same thread", "second thread"])
def test_second_call_while_running_is_refused(inside):
    G = nx.grid_2d_graph(3, 3)
    g, nodes, index = convert(G)
    ap = g.all_shortest_paths(index[(0, 0)], index[(2, 2)])
    expected = [[index[v] for v in p] for p in nx.all_shortest_paths(G, (0, 0), (2, 2))]
    run = (lambda: capture(ap.next_path)) if inside == "same thread" else (lambda: on_another_thread(ap.next_path))
    first, nested = reentrant_calls(ap, run)
    assert nested is not None, "the collector did not run inside next_path"
    assert nested == ("raised", "Already borrowed")
    # The refused call changed nothing, and the borrow is given back.
    rest = [first]
    while (p := ap.next_path()) is not None:
        rest.append(p)
    assert rest == expected


@pytest.mark.parametrize("call,exc,message,note", [
    (lambda g: g.all_shortest_paths(5, 0), IndexError, "node index out of range", None),
    (lambda g: g.all_shortest_paths(0, 5, "nope"), IndexError, "node index out of range", None),
    (lambda g: g.all_shortest_paths(0, 4, "nope"), NotImplementedError,
     'edge attribute "nope" was not converted', None),
    (lambda g: g.all_shortest_paths(0, 4, None, 1), TypeError, None, "skip_ends_pass"),
    (lambda g: g.all_shortest_paths(0, -1), OverflowError, None, "target"),
])
def test_argument_errors(call, exc, message, note):
    g, _, _ = convert(nx.path_graph(5))
    assert_call_fails(lambda: call(g), exc, message, note)
