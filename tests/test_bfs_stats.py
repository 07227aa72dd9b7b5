"""CoreGraph.bfs_stats: per-source reach, hop-distance sum and eccentricity,
compared with NetworkX's single-source BFS lengths."""

import random
import threading

import networkx as nx
import pytest

from corpus import convert, long_graph_sources, long_graphs, run_with_threads, small_corpus


def nx_stats(G, nodes, sources, reverse=False):
    H = G.reverse(copy=False) if reverse and G.is_directed() else G
    out = []
    for s in sources:
        lengths = nx.single_source_shortest_path_length(H, nodes[s])
        out.append((len(lengths), sum(lengths.values()), max(lengths.values())))
    return out


def larger_graphs():
    """Graphs of more than one chunk of sources: n above 64 and 128, not
    multiples of 64, disconnected, with isolates and self-loops."""
    sparse = nx.gnm_random_graph(150, 170, seed=3)
    sparse.add_edges_from([(0, 0), (7, 7)])
    sparse.add_nodes_from(range(150, 155))
    twoparts = nx.disjoint_union(nx.path_graph(70), nx.cycle_graph(61))
    didisc = nx.gnp_random_graph(200, 0.012, seed=4, directed=True)
    didisc.add_edge(5, 5)
    shuffled = nx.DiGraph()
    order = list(range(97))
    random.Random(5).shuffle(order)
    shuffled.add_nodes_from(order)
    rng = random.Random(6)
    shuffled.add_edges_from((rng.randrange(97), rng.randrange(97)) for _ in range(160))
    multi = nx.MultiDiGraph(nx.gnm_random_graph(90, 150, seed=7, directed=True))
    multi.add_edges_from(list(multi.edges())[:20])
    return [
        ("sparse155", sparse),
        ("twoparts131", twoparts),
        ("didisc200", didisc),
        ("dicycle128", nx.cycle_graph(128, nx.DiGraph())),
        ("dishuffled97", shuffled),
        ("multidi90", multi),
    ]


def source_lists(n):
    """None (all nodes), and for n > 0 an unsorted list with duplicates that
    spans several chunks, with repeats inside one chunk and across chunks."""
    yield None
    if n:
        rng = random.Random(n)
        picks = [rng.randrange(n) for _ in range(n + 20)]
        yield picks + picks[:3]
        yield [n - 1, 0, n - 1]


GRAPHS = small_corpus() + larger_graphs()


@pytest.mark.parametrize("name,G", GRAPHS, ids=[name for name, _ in GRAPHS])
def test_matches_networkx(name, G):
    g, nodes, _ = convert(G)
    n = len(nodes)
    for sources in source_lists(n):
        expect_sources = range(n) if sources is None else sources
        for reverse in (False, True):
            got = g.bfs_stats(sources, reverse=reverse)
            assert got == nx_stats(G, nodes, expect_sources, reverse), (sources, reverse)


LONG = long_graphs()


@pytest.mark.parametrize("name,G", LONG, ids=[name for name, _ in LONG])
def test_long_searches_match_networkx(name, G):
    # Levels scanned from the list of their nodes and levels scanned in full,
    # with changes both ways inside one search and across chunks.
    g, nodes, _ = convert(G)
    sources = long_graph_sources(len(nodes))
    for reverse in (False, True) if G.is_directed() else (False,):
        assert g.bfs_stats(sources, reverse=reverse) == nx_stats(G, nodes, sources, reverse), reverse


def test_threads_on_one_graph():
    g, _, _ = convert(dict(LONG)["clique-in-path"])
    calls = [list(range(i, 3000, 5 + i)) for i in range(4)]
    want = [g.bfs_stats(sources) for sources in calls]
    got = [None] * len(calls)

    def run(i):
        got[i] = g.bfs_stats(calls[i])

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(calls))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == want


def test_small_cases():
    g, _, _ = convert(nx.path_graph(3, nx.DiGraph()))
    assert g.bfs_stats([0, 1, 2]) == [(3, 3, 2), (2, 1, 1), (1, 0, 0)]
    assert g.bfs_stats(sources=[0, 1, 2], reverse=True) == [(1, 0, 0), (2, 1, 1), (3, 3, 2)]
    assert g.bfs_stats([]) == []
    assert g.bfs_stats((2, 0)) == [(1, 0, 0), (3, 3, 2)]
    empty, _, _ = convert(nx.null_graph())
    assert empty.bfs_stats() == [] and empty.bfs_stats(reverse=True) == []


def test_source_in_later_chunk_matches_alone():
    G = nx.gnm_random_graph(100, 180, seed=11)
    g, _, _ = convert(G)
    sources = list(range(64)) + [37, 99, 37]
    allres = g.bfs_stats(sources)
    assert allres[64:] == [g.bfs_stats([37])[0], g.bfs_stats([99])[0], g.bfs_stats([37])[0]]
    assert allres[64] == allres[37]


def note(exc):
    return getattr(exc.value, "__notes__", [])


@pytest.mark.parametrize(
    "kwargs,exc_type,message,noted",
    [
        (dict(sources=[0, 5]), IndexError, "node index out of range", None),
        (dict(sources=[5], reverse=True), IndexError, "node index out of range", None),
        (dict(sources="12"), TypeError, None, "sources"),
        (dict(sources=3), TypeError, "'int' object is not an instance of 'Sequence'", "sources"),
        (dict(sources=[0, 1.0]), TypeError, None, "sources"),
        (dict(sources=[-1]), OverflowError, "out of range integral type conversion attempted", "sources"),
        (dict(sources=[2**32]), OverflowError, "out of range integral type conversion attempted", "sources"),
        (dict(sources=[2**70]), OverflowError, None, "sources"),
        (dict(reverse=1), TypeError, None, "reverse"),
        (dict(reverse=None), TypeError, None, "reverse"),
        # conversions come first, in signature order, before the range check
        (dict(sources="ab", reverse=1), TypeError, None, "sources"),
        (dict(sources=[99], reverse=1), TypeError, None, "reverse"),
    ],
)
def test_argument_errors(kwargs, exc_type, message, noted):
    g, _, _ = convert(nx.path_graph(5, nx.DiGraph()))
    with pytest.raises(exc_type) as exc:
        g.bfs_stats(**kwargs)
    assert type(exc.value) is exc_type
    if message is not None:
        assert str(exc.value) == message
    expected_notes = [f"while processing '{noted}'"] if noted else []
    assert note(exc) == expected_notes


def test_binding_errors():
    g, _, _ = convert(nx.path_graph(3))
    with pytest.raises(TypeError, match=r"takes from 0 to 2 positional arguments but 3 were given"):
        g.bfs_stats(None, False, 1)
    with pytest.raises(TypeError, match=r"got an unexpected keyword argument 'source'"):
        g.bfs_stats(source=[0])
    with pytest.raises(TypeError, match=r"got multiple values for argument 'sources'"):
        g.bfs_stats([0], sources=[0])


POOL_SCRIPT = """
import networkx as nx
from corpus import convert, long_graphs
G = nx.gnm_random_graph(700, 1400, seed=21, directed=True)
g, nodes, _ = convert(G)
print(g.bfs_stats())
print(g.bfs_stats(reverse=True))
print(g.bfs_stats([3, 650, 3] * 30))
g, _, _ = convert(dict(long_graphs())["clique-in-path"])
print(g.bfs_stats(list(range(0, 3000, 7))))
"""


def test_same_results_for_any_pool_size():
    outputs = [run_with_threads(POOL_SCRIPT, threads) for threads in (1, 3, 4)]
    assert outputs[0] == outputs[1] == outputs[2]
    G = nx.gnm_random_graph(700, 1400, seed=21, directed=True)
    nodes = list(G)
    expected = "\n".join(str(x) for x in [
        nx_stats(G, nodes, range(700)),
        nx_stats(G, nodes, range(700), reverse=True),
        nx_stats(G, nodes, [3, 650, 3] * 30),
    ]) + "\n"
    L = dict(LONG)["clique-in-path"]
    expected += str(nx_stats(L, list(L), range(0, 3000, 7))) + "\n"
    assert outputs[0] == expected
