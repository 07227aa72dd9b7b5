"""Dijkstra distances from one and many sources (dijkstra_lengths,
dijkstra_many, dijkstra_stats) against NetworkX's single-source Dijkstra:
settling order, distances bit for bit, contradictions, and the grand total
of NetworkX's own all-pairs sums."""

import math
import sys

import networkx as nx
import pytest

from corpus import assert_call_fails, convert, small_corpus, with_weights
from refcount import fresh, fresh_int

KINDS = [None, "int", "float", "tiefloat", "zero", "mixed", "missing", "none", "neg", "inf"]
CUTOFFS = [None, 0, 0.0, 2.5, 3, -1.0, math.nan, math.inf]


def hand_graphs():
    """Small directed graphs for ties, improved pushes, parallel slots,
    hidden edges and contradictions (weights as given)."""
    out = []

    def digraph(edges, nodes=(), multi=False):
        G = nx.MultiDiGraph() if multi else nx.DiGraph()
        G.add_nodes_from(nodes)
        for u, v, w in edges:
            G.add_edge(u, v, weight=w)
        return G

    out.append(("ties", digraph([("s", "a", 1), ("s", "b", 1)])))
    # b first pushed at 2, later improved to 1 through x: its place follows the improving push
    out.append(("improved", digraph([("s", "b", 2), ("s", "x", 0.5), ("s", "a", 1), ("x", "b", 0.5)])))
    out.append(("parallel", digraph([(0, 1, 3), (0, 1, 2.0), (0, 1, 2), (1, 2, 1)], multi=True)))
    out.append(("hidden", digraph([(0, 1, None), (0, 2, 1.0), (2, 3, None), (1, 3, 1.0)])))
    out.append(("negself", digraph([(0, 1, 1.0), (1, 1, -0.5)])))
    out.append(("negzero_self", digraph([(0, 1, 1.0), (1, 1, -0.0)])))
    out.append(("neg_settled", digraph([(0, 1, 1.0), (0, 2, 2.0), (2, 1, -2.0)])))
    out.append(("neg_tentative", digraph([(0, 1, 5.0), (0, 2, 1.0), (2, 1, -0.5)])))
    out.append(("exact_cutoff", digraph([(0, 1, 2.5), (1, 2, 0.0), (0, 3, 2.6)])))
    out.append(("no_out_edges", digraph([(1, 0, 1.0)], nodes=[0, 1])))
    return out


def weighted_cases():
    for name, G in small_corpus():
        for kind in KINDS:
            H = G if kind is None else with_weights(G, kind, seed=len(G))
            yield f"{name}-{kind}", H, None if kind is None else "weight"
    for name, G in hand_graphs():
        yield name, G, "weight"


def nx_lengths(G, s, weight, cutoff):
    """NetworkX's answer as (nodes, distances), or the args of its ValueError."""
    try:
        d = nx.single_source_dijkstra_path_length(G, s, cutoff=cutoff, weight=weight)
    except ValueError as e:
        return e.args
    return list(d), [float(x) for x in d.values()]


def native_lengths(g, nodes, s, weight, cutoff):
    try:
        order, dist = g.dijkstra_lengths(s, weight, cutoff)
    except ValueError as e:
        return e.args
    return [nodes[i] for i in order], dist


def sources_of(G):
    nodes = list(G)
    return list(dict.fromkeys(nodes[:4] + nodes[-2:]))


def converted(G, weight):
    """The converted graph; skips the case where the converter refuses it."""
    try:
        return convert(G)
    except NotImplementedError as e:
        # None among parallel edges of a multigraph: the caller falls back.
        assert G.is_multigraph() and weight is not None, e
        pytest.skip(f"refused by the converter: {e}")


CASES = list(weighted_cases())


@pytest.mark.parametrize("name,G,weight", CASES, ids=[c[0] for c in CASES])
def test_single_source_matches_networkx(name, G, weight):
    conv = converted(G, weight)
    g, nodes, index = conv
    for s in sources_of(G):
        for cutoff in CUTOFFS:
            expected = nx_lengths(G, s, weight, cutoff)
            assert native_lengths(g, nodes, index[s], weight, cutoff) == expected, (s, cutoff)


@pytest.mark.parametrize("name,G,weight", CASES, ids=[c[0] for c in CASES])
def test_many_sources_match_single_runs(name, G, weight):
    conv = converted(G, weight)
    g, nodes, index = conv
    sources = [index[s] for s in sources_of(G)]
    sources = sources + sources[:2]  # repeated sources give equal entries
    for cutoff in (None, 2.5):
        many = g.dijkstra_many(sources, weight, cutoff)
        assert len(many) == len(sources)
        for s, entry in zip(sources, many):
            try:
                single = g.dijkstra_lengths(s, weight, cutoff)
            except ValueError:
                single = None
            assert entry == single, (s, cutoff)


@pytest.mark.parametrize("name,G,weight", CASES, ids=[c[0] for c in CASES])
def test_stats_match_networkx_sums(name, G, weight):
    conv = converted(G, weight)
    g, nodes, index = conv
    if weight is None:
        # dijkstra_stats always names a column: unit weights come from a
        # converted attribute that no edge carries (default 1).
        g, nodes, index = convert(G, weights=("absent",))
    entries, total = g.dijkstra_stats(weight or "absent")
    expected_total = 0.0
    failed = False
    for s, entry in zip(nodes, entries):
        try:
            d = nx.single_source_dijkstra_path_length(G, s, weight=weight)
        except ValueError:
            assert entry is None, s
            failed = True
            continue
        assert entry == (len(d), max(float(x) for x in d.values())), s
        if not failed:
            for x in d.values():
                expected_total = expected_total + x
    assert len(entries) == len(G)
    assert total == (None if failed else float(expected_total))


def test_stats_total_is_networkx_average_path_length():
    # NetworkX sums every distance of every source in one left-to-right pass.
    for seed in range(3):
        for directed in (False, True):
            G = nx.gnm_random_graph(90, 400, seed=seed, directed=directed)
            if directed and not nx.is_strongly_connected(G) or not directed and not nx.is_connected(G):
                continue
            H = with_weights(G, "float", seed=seed)
            g, nodes, _ = convert(H)
            _, total = g.dijkstra_stats("weight")
            average = nx.average_shortest_path_length(H, weight="weight")
            wiener = nx.wiener_index(H, weight="weight") * (1 if directed else 2)
            if sys.version_info >= (3, 12):
                # From 3.12 the builtin sum() that NetworkX uses is compensated.
                assert math.isclose(total / (len(H) * (len(H) - 1)), average, rel_tol=1e-12)
                assert math.isclose(total, wiener, rel_tol=1e-12)
            else:
                assert total / (len(H) * (len(H) - 1)) == average
                assert total == wiener


def test_stats_over_several_blocks_and_subsets():
    # 700 sources span several blocks for any pool size; the total is still
    # one left-to-right pass over the sources given, in their order.
    G = with_weights(nx.gnm_random_graph(350, 1200, seed=5), "float", seed=5)
    g, nodes, index = convert(G)
    sources = [(7 * i) % 350 for i in range(700)]
    entries, total = g.dijkstra_stats("weight", sources)
    expected = 0.0
    for s, entry in zip(sources, entries):
        order, dist = g.dijkstra_lengths(s, "weight")
        assert entry == (len(order), max(dist))
        for x in dist:
            expected = expected + x
    assert total == expected
    assert g.dijkstra_stats("weight", []) == ([], 0.0)


def test_negative_cycle_is_per_source():
    # The cycle 1 -> 2 -> 1 is reachable from source 1 only.
    G = nx.DiGraph()
    G.add_weighted_edges_from([(0, 3, 1.0), (1, 2, 1.0), (2, 1, -3.0), (2, 3, 1.0)])
    g, nodes, index = convert(G)
    srcs = [index[0], index[1], index[3]]
    many = g.dijkstra_many(srcs, "weight")
    assert many[1] is None and many[0] == g.dijkstra_lengths(srcs[0], "weight")
    entries, total = g.dijkstra_stats("weight", srcs)
    assert entries[1] is None and total is None
    assert entries[0] == (2, 1.0) and entries[2] == (1, 0.0)
    with pytest.raises(ValueError) as info:
        g.dijkstra_lengths(srcs[1], "weight")
    assert info.value.args == ("Contradictory paths found:", "negative weights?")


def test_empty_graph_and_empty_sources():
    g, _, _ = convert(nx.null_graph())
    assert g.dijkstra_stats("weight") == ([], 0.0)
    assert g.dijkstra_many([]) == []




@pytest.mark.parametrize("call,exc,message,note", [
    (lambda g: g.dijkstra_lengths(5), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_lengths(5, "nope"), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_lengths(-1), OverflowError, None, "source"),
    (lambda g: g.dijkstra_lengths(0, 3), TypeError, None, "weight"),
    (lambda g: g.dijkstra_lengths(0, None, "x"), TypeError, None, "cutoff"),
    (lambda g: g.dijkstra_lengths(0, "nope"), NotImplementedError, 'edge attribute "nope" was not converted', None),
    (lambda g: g.dijkstra_many("01"), TypeError, None, "sources"),
    (lambda g: g.dijkstra_many([0, 5]), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_many([0, 5], "nope"), NotImplementedError, 'edge attribute "nope" was not converted', None),
    (lambda g: g.dijkstra_many([0, 2**32]), OverflowError, None, "sources"),
    (lambda g: g.dijkstra_stats(None), TypeError, "'None' is not an instance of 'str'", "weight"),
    (lambda g: g.dijkstra_stats("weight", [9]), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_stats("nope", [9]), NotImplementedError, 'edge attribute "nope" was not converted', None),
    (lambda g: g.dijkstra_stats(), TypeError,
     "CoreGraph.dijkstra_stats() missing 1 required positional argument: 'weight'", None),
    (lambda g: g.dijkstra_lengths(0, cutof=1), TypeError,
     "CoreGraph.dijkstra_lengths() got an unexpected keyword argument 'cutof'", None),
])
def test_argument_errors(call, exc, message, note):
    g, _, _ = convert(nx.path_graph(5))
    assert_call_fails(lambda: call(g), exc, message, note)


def test_keywords_and_defaults():
    G = with_weights(nx.cycle_graph(6), "float", seed=1)
    g, _, _ = convert(G)
    assert g.dijkstra_lengths(source=2, weight="weight", cutoff=None) == g.dijkstra_lengths(2, "weight")
    assert g.dijkstra_many(sources=[2], cutoff=2.0) == [g.dijkstra_lengths(2, None, 2.0)]
    assert g.dijkstra_stats(sources=[2, 2], weight="weight")[0] == [g.dijkstra_stats("weight", [2])[0][0]] * 2


def test_no_reference_or_memory_leaks():
    import sys
    import tracemalloc
    G = with_weights(nx.gnm_random_graph(300, 900, seed=8, directed=True), "neg", seed=8)
    g, _, _ = convert(G)
    # Objects of their own: the interned "weight" and the constant 299 are shared with
    # the rest of the process, whose references come and go while the calls run.
    sources = list(range(300)) + [fresh_int(299)]
    weight = fresh("weight")

    def calls():
        out = [g.dijkstra_many(sources, weight), g.dijkstra_many(sources, weight, 2.0), g.bfs_many(sources, 3.0),
               g.dijkstra_stats(weight, sources), g.bfs_lengths(299, 2.0)]
        for s in (0, 299):
            try:
                out.append(g.dijkstra_lengths(s, weight))
            except ValueError as e:
                out.append(e.args)
        return out

    calls()
    before = (sys.getrefcount(sources), sys.getrefcount(sources[-1]), sys.getrefcount(weight))
    tracemalloc.start()
    try:
        calls()
        base = tracemalloc.get_traced_memory()[0]
        for _ in range(5):
            calls()
        grown = tracemalloc.get_traced_memory()[0] - base
    finally:
        tracemalloc.stop()
    assert (sys.getrefcount(sources), sys.getrefcount(sources[-1]), sys.getrefcount(weight)) == before
    assert grown < 16 * 1024, grown


def test_unknown_name_on_native_graph_means_unit_weights():
    from graph_bytes import native_stream
    from tamsel import _core
    edges = [(0, 1), (1, 2), (0, 3), (3, 2), (2, 4)]
    w = [5.0, 0.5, 1, 1, 2.5]
    g = _core._core_graph_from_bytes(native_stream(5, True, edges, [("w", w, [2, 2, 1, 1, 2])]))
    assert g.is_native()
    G = nx.DiGraph()
    G.add_nodes_from(range(5))
    G.add_weighted_edges_from([(u, v, x) for (u, v), x in zip(edges, w)], weight="w")
    unit = native_lengths(g, list(G), 0, None, None)
    assert unit == nx_lengths(G, 0, None, None)
    assert native_lengths(g, list(G), 0, "nope", None) == unit
    assert native_lengths(g, list(G), 0, "w", None) == nx_lengths(G, 0, "w", None)
    assert g.dijkstra_many([0, 0], "nope") == [g.dijkstra_lengths(0)] * 2
    entries, total = g.dijkstra_stats("nope", [0, 3])
    hops = [nx.single_source_shortest_path_length(G, s) for s in (0, 3)]
    assert entries == [(len(h), float(max(h.values()))) for h in hops]
    assert total == float(sum(sum(h.values()) for h in hops))
