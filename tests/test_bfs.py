"""Breadth-first levels (bfs_lengths, bfs_many) against NetworkX's
single_source_shortest_path_length and all_pairs_shortest_path_length:
discovery order and levels, with every cutoff rule."""

import math

import networkx as nx
import pytest

from corpus import assert_call_fails, convert, small_corpus

CUTOFFS = [math.inf, 0, 0.0, -1, 0.5, 1, 1.5, 2, 2.5, 3, math.nan]
CORPUS = small_corpus()


def nx_levels(G, s, cutoff):
    d = nx.single_source_shortest_path_length(G, s, cutoff=cutoff)
    return list(d), list(d.values())


def native_levels(g, nodes, s, cutoff):
    order, levels = g.bfs_lengths(s, cutoff)
    return [nodes[i] for i in order], levels


@pytest.mark.parametrize("name,G", CORPUS, ids=[c[0] for c in CORPUS])
def test_single_source_matches_networkx(name, G):
    g, nodes, index = convert(G)
    for s in nodes:
        for cutoff in CUTOFFS:
            assert native_levels(g, nodes, index[s], cutoff) == nx_levels(G, s, cutoff), (s, cutoff)


@pytest.mark.parametrize("name,G", CORPUS, ids=[c[0] for c in CORPUS])
def test_many_sources_match_networkx_all_pairs(name, G):
    g, nodes, index = convert(G)
    for cutoff in (None, 1, 2.5):
        many = g.bfs_many(list(range(len(G))), math.inf if cutoff is None else cutoff)
        expected = [(s, d) for s, d in nx.all_pairs_shortest_path_length(G, cutoff=cutoff)]
        got = [(nodes[i], dict(zip((nodes[v] for v in order), levels)))
               for i, (order, levels) in enumerate(many)]
        assert [(s, list(d.items())) for s, d in got] == [(s, list(d.items())) for s, d in expected]
    if len(G):
        sources = [len(G) - 1, 0, len(G) - 1]
        assert g.bfs_many(sources, 2) == [g.bfs_lengths(s, 2) for s in sources]


def test_larger_graphs_and_early_finish():
    # Every node found before the last level's rows are scanned, and a
    # sparse graph whose search ends when a pass finds nothing.
    for G in (nx.complete_graph(60), nx.gnm_random_graph(400, 900, seed=2, directed=True),
              nx.barabasi_albert_graph(300, 3, seed=4)):
        g, nodes, index = convert(G)
        for s in (0, 17, len(G) - 1):
            for cutoff in (math.inf, 2, 3.5):
                assert native_levels(g, nodes, s, cutoff) == nx_levels(G, nodes[s], cutoff)


def test_empty_source_list():
    g, _, _ = convert(nx.path_graph(3))
    assert g.bfs_many([], 1.0) == []




@pytest.mark.parametrize("call,exc,message,note", [
    (lambda g: g.bfs_lengths(4, 1.0), IndexError, "node index out of range", None),
    (lambda g: g.bfs_lengths(0, None), TypeError, None, "cutoff"),
    (lambda g: g.bfs_lengths(-1, 1.0), OverflowError, None, "source"),
    (lambda g: g.bfs_lengths(0), TypeError,
     "CoreGraph.bfs_lengths() missing 1 required positional argument: 'cutoff'", None),
    (lambda g: g.bfs_many([0, 4], 1.0), IndexError, "node index out of range", None),
    (lambda g: g.bfs_many("0", 1.0), TypeError, None, "sources"),
    (lambda g: g.bfs_many([0, -1], 1.0), OverflowError, "out of range integral type conversion attempted", "sources"),
    (lambda g: g.bfs_many([0], "x"), TypeError, None, "cutoff"),
])
def test_argument_errors(call, exc, message, note):
    g, _, _ = convert(nx.path_graph(4))
    assert_call_fails(lambda: call(g), exc, message, note)
