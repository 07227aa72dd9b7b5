"""Components, topological generations and the rustworkx-order graph:
tamsel._core against NetworkX and rustworkx on the same random graphs.

  * connected_components (undirected), weakly_connected_components and
    strongly_connected_components (directed), topological_generations (a
    random DAG): NetworkX's functions, rustworkx's connected_components,
    weakly_connected_components, strongly_connected_components and
    topological_generations, and the CoreGraph methods on the converted graph
    (conversion timed on its own, not in the ratios).
  * build_rx against PyDiGraph add_nodes_from + add_edges_from of the same
    edges and costs; rx_scc, rx_toposort and rx_dijkstra against
    strongly_connected_components, topological_sort and
    dijkstra_shortest_path_lengths on that graph.
Every time is the best of a few runs in seconds, beside how far the median
run lies above it; results are checked to agree.

Usage: python bench/bench_components.py [--quick] [--threads T]
"""

import argparse
import os


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="2*10^4 nodes instead of 10^6")
    p.add_argument("--threads", type=int, default=int(os.environ.get("TAMSEL_NUM_THREADS", "2")),
                   help="pool threads for tamsel and rustworkx (default 2; these methods are serial)")
    return p.parse_args()


ARGS = parse_args()
os.environ["TAMSEL_NUM_THREADS"] = str(ARGS.threads)
os.environ["RAYON_NUM_THREADS"] = str(ARGS.threads)

import networkx as nx  # noqa: E402
import numpy as np  # noqa: E402
import rustworkx as rx  # noqa: E402

from tamsel import _core  # noqa: E402
from timing import LEGEND, cell, head, measure  # noqa: E402

N = 2 * 10**4 if ARGS.quick else 10**6
DEGREE = 2  # edges per node


def edges(seed, n, m, acyclic=False):
    rng = np.random.default_rng(seed)
    src = rng.integers(0, n, m)
    dst = rng.integers(0, n, m)
    if acyclic:
        src, dst = np.minimum(src, dst), np.maximum(src, dst)
        keep = src != dst
        src, dst = src[keep], dst[keep]
    return src.tolist(), dst.tolist()


def nx_graph(cls, n, src, dst):
    G = cls()
    G.add_nodes_from(range(n))
    G.add_edges_from(zip(src, dst))
    return G


def rx_graph(cls, n, src, dst):
    G = cls()
    G.add_nodes_from(range(n))
    G.add_edges_from_no_data(list(zip(src, dst)))
    return G


def convert(G):
    nodes = list(G)
    index = {v: i for i, v in enumerate(nodes)}
    return _core.build_graph(nodes, index, G._adj, G.is_directed(), [], False)


def row(name, t_nx, t_rx, t_core):
    ratio_nx = f"{t_nx.min / t_core.min:8.1f}x" if t_nx is not None else "        -"
    print(f"{name:34s} {cell(t_nx)} {cell(t_rx)} {cell(t_core)} {ratio_nx} {t_rx.min / t_core.min:8.2f}x", flush=True)


def compare(name, nx_fn, rx_fn, core_fn, same):
    """Times the three on one graph (NetworkX once, the others best of 3)
    and checks `same(core result, networkx result, rustworkx result)`."""
    t_nx = measure(nx_fn, 1)
    expected = t_nx.result
    t_rx = measure(rx_fn, 3)
    peer = t_rx.result
    t_core = measure(core_fn, 3)
    got = t_core.result
    assert same(got, expected, peer), name
    row(name, t_nx, t_rx, t_core)


def same_sets(got, expected, peer):
    return [set(c) for c in got] == expected and len(peer) == len(got)


def components_part():
    m = DEGREE * N
    print(f"graphs: {N} nodes, {m} random edges (DAG: the same with u < v); threads {ARGS.threads}, "
          f"nproc {os.cpu_count()}; {LEGEND}")
    print(f"{'method':34s} {head('networkx')} {head('rustworkx')} {head('tamsel')} {'vs nx':>9s} {'vs rx':>9s}")

    src, dst = edges(1, N, m)
    G = nx_graph(nx.Graph, N, src, dst)
    t_conv = measure(lambda: convert(G), 1)
    g = t_conv.result
    R = rx_graph(rx.PyGraph, N, src, dst)
    compare("connected_components", lambda: list(nx.connected_components(G)),
            lambda: rx.connected_components(R), g.connected_components, same_sets)
    print(f"  (build_graph of the undirected graph: {t_conv.min:.3f} s)")
    G = R = g = None

    D = nx_graph(nx.DiGraph, N, src, dst)
    t_conv = measure(lambda: convert(D), 1)
    g = t_conv.result
    R = rx_graph(rx.PyDiGraph, N, src, dst)
    compare("weakly_connected_components", lambda: list(nx.weakly_connected_components(D)),
            lambda: rx.weakly_connected_components(R), g.weakly_connected_components, same_sets)
    compare("strongly_connected_components", lambda: list(nx.strongly_connected_components(D)),
            lambda: rx.strongly_connected_components(R), g.strongly_connected_components, same_sets)
    print(f"  (build_graph of the directed graph: {t_conv.min:.3f} s)")
    D = R = g = None

    src, dst = edges(2, N, m, acyclic=True)
    D = nx_graph(nx.DiGraph, N, src, dst)
    g = convert(D)
    R = rx_graph(rx.PyDiGraph, N, src, dst)
    compare("topological_generations", lambda: [list(x) for x in nx.topological_generations(D)],
            lambda: rx.topological_generations(R), g.topological_generations,
            lambda got, expected, peer: got == (expected, False) and len(peer) == len(expected))


def rx_part():
    m = DEGREE * N
    print(f"\nrustworkx order: {N} nodes, {m} edges with float costs; {LEGEND}")
    print(f"{'method':34s} {head('networkx')} {head('rustworkx')} {head('tamsel')} {'vs nx':>9s} {'vs rx':>9s}")
    src, dst = edges(3, N, m)
    costs = np.random.default_rng(4).random(m).tolist()
    triples = list(zip(src, dst, costs))

    def build_peer():
        R = rx.PyDiGraph()
        R.add_nodes_from(range(N))
        R.add_edges_from(triples)
        return R

    t_rx = measure(build_peer, 3)
    R = t_rx.result
    t_core = measure(lambda: _core.build_rx(N, True, src, dst, costs), 3)
    g = t_core.result
    row("build_rx (directed, costs)", None, t_rx, t_core)

    t_rx = measure(lambda: rx.strongly_connected_components(R), 3)
    expected = t_rx.result
    t_core = measure(g.rx_scc, 3)
    got = t_core.result
    assert got == [list(c) for c in expected]
    row("rx_scc", None, t_rx, t_core)

    t_rx = measure(lambda: dict(rx.dijkstra_shortest_path_lengths(R, 0, edge_cost_fn=float)), 3)
    expected = t_rx.result
    t_core = measure(lambda: g.rx_dijkstra(0), 3)
    got = t_core.result
    assert {i: d for i, d in enumerate(got) if i != 0 and d == d} == expected
    row("rx_dijkstra (from node 0)", None, t_rx, t_core)

    src, dst = edges(5, N, m, acyclic=True)
    R = rx_graph(rx.PyDiGraph, N, src, dst)
    dag = _core.build_rx(N, True, src, dst)
    t_rx = measure(lambda: rx.topological_sort(R), 3)
    expected = t_rx.result
    t_core = measure(dag.rx_toposort, 3)
    got = t_core.result
    assert got == list(expected)
    row("rx_toposort (DAG)", None, t_rx, t_core)


if __name__ == "__main__":
    components_part()
    rx_part()
