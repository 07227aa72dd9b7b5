"""Seeded NetworkX graphs for differential tests, and conversion helpers.

Every recipe is deterministic (fixed integer seeds). `convert` builds a
CoreGraph the way a Python layer would and returns the node list with it, so
that positions map back to nodes with `nodes[i]`.
"""

import math
import os
import random
import subprocess
import sys

import networkx as nx

from tamsel import _core

DELETE = object()

WEIGHT_KINDS = {
    "int": lambda r: r.randint(1, 9),
    "float": lambda r: r.random() * 10,
    "tiefloat": lambda r: r.choice([0.1, 0.2, 0.3, 0.7, 1.1]),
    "zero": lambda r: r.choice([0, 0.0, 1, 2.5]),
    "mixed": lambda r: r.choice([1, 2, 0.5, 1.5, 3]),
    "missing": lambda r: r.choice([1.5, 2.25, DELETE]),
    "none": lambda r: r.choice([1.0, 2.0, 3.5, None]),
    "bool": lambda r: r.choice([True, 2, 0.5]),
    "neg": lambda r: r.choice([1.0, 2.0, -0.5, 3.0]),
    "inf": lambda r: r.choice([1.0, 2.0, math.inf]),
}


def convert(G, weights=("weight",), default=1):
    """(CoreGraph, nodes, index) for G, converting the named attributes."""
    nodes = list(G)
    index = {v: i for i, v in enumerate(nodes)}
    g = _core.build_graph(nodes, index, G._adj, G.is_directed(),
                          [(w, default) for w in weights], G.is_multigraph())
    return g, nodes, index


def convert_exact(G, weights=("weight",), default=1):
    """`convert`, with G._pred's order loaded on directed graphs for walks
    that follow in-edges in NetworkX's order."""
    g, nodes, index = convert(G, weights, default)
    if G.is_directed():
        g.load_exact_pred(nodes, index, G._pred, [(w, default) for w in weights], G.is_multigraph())
    return g, nodes, index


def with_weights(G, kind, seed=0, attr="weight"):
    """A copy of G whose edges carry weights of the given kind."""
    H = G.copy()
    rng = random.Random(seed)
    make = WEIGHT_KINDS[kind]
    edges = H.edges(keys=True, data=True) if H.is_multigraph() else H.edges(data=True)
    for *_, d in edges:
        value = make(rng)
        if value is DELETE:
            d.pop(attr, None)
        else:
            d[attr] = value
    return H


def shuffled_copy(G, seed=0):
    """G with nodes and edges inserted in shuffled order (rows not ascending)."""
    rng = random.Random(seed)
    H = G.__class__()
    nodes = list(G.nodes(data=True))
    rng.shuffle(nodes)
    H.add_nodes_from(nodes)
    edges = list(G.edges(data=True))
    rng.shuffle(edges)
    H.add_edges_from(edges)
    return H


def relabeled_strings(G, seed=0):
    """G with nodes relabelled to shuffled strings."""
    nodes = list(G)
    names = [f"n{i}" for i in range(len(nodes))]
    random.Random(seed).shuffle(names)
    return nx.relabel_nodes(G, dict(zip(nodes, names)))


def small_corpus():
    """(name, graph) pairs: undirected, directed, multigraphs, trivial and
    random graphs, with int, shuffled-int, string and mixed nodes."""
    out = [
        ("null", nx.null_graph()),
        ("single", nx.empty_graph(1)),
        ("empty4", nx.empty_graph(4)),
        ("path6", nx.path_graph(6)),
        ("dipath6", nx.path_graph(6, nx.DiGraph())),
        ("cycle7", nx.cycle_graph(7)),
        ("dicycle5", nx.cycle_graph(5, nx.DiGraph())),
        ("k5", nx.complete_graph(5)),
        ("dik4", nx.complete_graph(4, nx.DiGraph())),
        ("star5", nx.star_graph(5)),
        ("karate", nx.karate_club_graph()),
        ("florentine", nx.florentine_families_graph()),
        ("grid", nx.grid_2d_graph(3, 4)),
    ]
    for s in range(3):
        out.append((f"gnp{s}", nx.gnp_random_graph(30, 0.12, seed=s)))
        out.append((f"ba{s}", nx.barabasi_albert_graph(40, 2, seed=s)))
        out.append((f"digr{s}", nx.gnp_random_graph(30, 0.08, seed=s, directed=True)))
        out.append((f"gnm{s}", nx.gnm_random_graph(25, 70, seed=s, directed=True)))
        out.append((f"shuf{s}", shuffled_copy(nx.gnp_random_graph(20, 0.2, seed=10 + s), seed=s)))
        out.append((f"dishuf{s}", shuffled_copy(nx.gnp_random_graph(20, 0.15, seed=20 + s, directed=True), seed=s)))
        out.append((f"str{s}", relabeled_strings(nx.gnp_random_graph(15, 0.25, seed=30 + s), seed=s)))
        out.append((f"scalefree{s}", nx.scale_free_graph(30, seed=s)))
        M = nx.MultiGraph(nx.gnp_random_graph(15, 0.25, seed=600 + s))
        M.add_edges_from(list(M.edges())[:5])
        out.append((f"multi{s}", M))
    loops = nx.Graph()
    loops.add_edges_from([(0, 1), (1, 2), (0, 0), (5, 5)])
    loops.add_nodes_from([97, 98])
    out.append(("loops", loops))
    diloops = nx.DiGraph(loops)
    out.append(("diloops", diloops))
    mixed = nx.Graph()
    mixed.add_edges_from([(0, "a"), ("a", (1, 2)), ((1, 2), 0), (-1, 2**40)])
    out.append(("mixed", mixed))
    nonid = nx.Graph()
    nonid.add_nodes_from([0, 2, 1])
    nonid.add_edges_from([(0, 1), (2, 1)])
    out.append(("nonidentity", nonid))
    backwards = nx.DiGraph()
    backwards.add_nodes_from(range(8))
    backwards.add_edges_from((u, v) for u in range(7, 0, -1) for v in range(u - 1, -1, -2))
    out.append(("backwards", backwards))
    return out


def weighted_corpus(kinds, seed_offset=0):
    """(id, graph, weight attribute or None) for every graph of small_corpus
    and every weight kind of `kinds` (None: the graph unweighted)."""
    for name, G in small_corpus():
        for kind in kinds:
            H = G if kind is None else with_weights(G, kind, seed=len(G) + seed_offset)
            yield f"{name}-{kind}", H, None if kind is None else "weight"


def bits(d):
    """A dict's items with every value as its exact float bits."""
    return [(k, float(v).hex()) for k, v in d.items()]


def assert_close(a, b, rel=1e-12):
    """The same keys in the same order, every value within `rel` relative."""
    assert list(a) == list(b)
    for key in a:
        assert math.isclose(a[key], b[key], rel_tol=rel, abs_tol=1e-300), key


def run_with_threads(script, threads, timeout=120):
    """The standard output of `script` run in a fresh interpreter whose pool
    has `threads` workers (None: the default size), with this folder on its
    path so that it can import corpus."""
    env = dict(os.environ)
    if threads is None:
        env.pop("TAMSEL_NUM_THREADS", None)
    else:
        env["TAMSEL_NUM_THREADS"] = str(threads)
    here = os.path.dirname(os.path.abspath(__file__))
    env["PYTHONPATH"] = os.pathsep.join([here] + [p for p in sys.path if p])
    return subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True,
                          timeout=timeout, check=True).stdout


def assert_call_fails(call, exc, message=None, note=None):
    """`call()` raises `exc`, with the exact message when given and the note
    naming the parameter `note` when given."""
    import pytest

    with pytest.raises(exc) as info:
        call()
    if message is not None:
        assert str(info.value) == message
    if note is not None:
        assert f"while processing '{note}'" in getattr(info.value, "__notes__", [])


def long_graphs():
    """Graphs of a few thousand nodes whose searches spend long stretches on a
    handful of nodes per level and, in places, flood many nodes at once: a long
    path, a path through a dense clique (also with shuffled positions), a
    directed path with a hub, and a long ladder."""
    path = nx.path_graph(3000)
    through = nx.path_graph(1500)
    through.add_edges_from(nx.complete_graph(range(1500, 1620)).edges())
    through.add_edge(1499, 1500)
    nx.add_path(through, range(1619, 3000))
    hub = nx.path_graph(3000, nx.DiGraph())
    hub.add_edges_from((1000, v) for v in range(2000, 2600))
    hub.add_edges_from((v, 500) for v in range(2700, 2720))
    return [
        ("path3000", path),
        ("clique-in-path", through),
        ("clique-in-path-shuffled", shuffled_copy(through, seed=8)),
        ("dipath-hub", hub),
        ("ladder", nx.grid_2d_graph(2, 1500)),
    ]


def long_graph_sources(n, seed=0):
    """Three chunks of source positions: both ends, random picks with repeats."""
    rng = random.Random(seed)
    picks = [rng.randrange(n) for _ in range(130)]
    return [0, n - 1] + picks + picks[:8]
