"""BFS levels and Dijkstra distances: tamsel._core against NetworkX and rustworkx.

Runs itself twice in subprocesses, once with one thread for every library
(TAMSEL_NUM_THREADS=1, RAYON_NUM_THREADS=1) and once with the default pool
sizes, and prints seconds and ratios measured in the same process:

- dijkstra_many / dijkstra_stats over all sources of a weighted graph
  (default 10^4 nodes, 5*10^4 edges) vs NetworkX's single-source Dijkstra
  lengths per source (timed on a sample of sources and scaled to all) and
  rustworkx's all_pairs_dijkstra_path_lengths;
- dijkstra_lengths from one source of a large graph (default 10^6 nodes)
  vs NetworkX's single_source_dijkstra_path_length and rustworkx's
  dijkstra_shortest_path_lengths;
- bfs_lengths on the large graph and bfs_many over all sources of the
  smaller one vs NetworkX (and rustworkx's distance_matrix for all pairs).

Conversion (build_graph) is not timed. dijkstra_many and bfs_many results
are built as Python lists in batches of sources so that memory stays
bounded; rustworkx returns lazily converted native mappings.
"""

import argparse
import gc
import math
import os
import random
import subprocess
import sys
import time

import networkx as nx

BATCH = 500


def weighted_graph(n, m, seed):
    rng = random.Random(seed)
    G = nx.Graph()
    G.add_nodes_from(range(n))
    while G.number_of_edges() < m:
        u, v = rng.randrange(n), rng.randrange(n)
        if u != v:
            G.add_edge(u, v, weight=rng.random() * 10)
    return G


def rx_graph(G):
    import rustworkx as rx
    R = rx.PyGraph(multigraph=False)
    R.add_nodes_from(range(len(G)))
    R.add_edges_from([(u, v, d["weight"]) for u, v, d in G.edges(data=True)])
    return R


def convert(G):
    from tamsel import _core
    nodes = list(G)
    index = {v: i for i, v in enumerate(nodes)}
    return _core.build_graph(nodes, index, G._adj, G.is_directed(), [("weight", 1)], False)


def timed(fn, repeat=1):
    best, out = math.inf, None
    for _ in range(repeat):
        gc.collect()
        t = time.perf_counter()
        out = fn()
        best = min(best, time.perf_counter() - t)
    return best, out


def run_child(args):
    """One measurement round; prints `name<TAB>library<TAB>seconds` lines."""
    import rustworkx as rx

    def report(name, lib, seconds):
        print(f"{name}\t{lib}\t{seconds:.6f}", flush=True)

    # All sources of the smaller graph.
    G = weighted_graph(args.n_small, args.m_small, seed=1)
    g = convert(G)
    R = rx_graph(G)
    n = len(G)
    sample = list(range(0, n, max(1, n // args.nx_sources)))[: args.nx_sources]

    def native_many():
        for start in range(0, n, BATCH):
            g.dijkstra_many(list(range(start, min(n, start + BATCH))), "weight")

    def nx_sample():
        for s in sample:
            nx.single_source_dijkstra_path_length(G, s, weight="weight")

    t_nx, _ = timed(nx_sample)
    t_nx *= n / len(sample)
    label = f"dijkstra all sources n={n} m={G.number_of_edges()}"
    report(label + " [lists]", "tamsel", timed(native_many)[0])
    report(label + " [lists]", "networkx*", t_nx)
    t_stats, _ = timed(lambda: g.dijkstra_stats("weight"))
    report(label + " [stats]", "tamsel", t_stats)
    report(label + " [stats]", "networkx*", t_nx)
    t_rx, apl = timed(lambda: rx.all_pairs_dijkstra_path_lengths(R, float))
    # Same distances as the native run (spot check on a few sources).
    for s in sample[:3]:
        order, dist = g.dijkstra_lengths(s, "weight")
        ref = apl[s]
        assert all(math.isclose(ref[v], d, rel_tol=1e-12) for v, d in zip(order[1:], dist[1:]))
    del apl
    report(label + " [lists]", "rustworkx", t_rx)
    report(label + " [stats]", "rustworkx", t_rx)

    def native_bfs_many():
        for start in range(0, n, BATCH):
            g.bfs_many(list(range(start, min(n, start + BATCH))), math.inf)

    def nx_bfs_sample():
        for s in sample:
            nx.single_source_shortest_path_length(G, s)

    label = f"bfs_many all sources n={n}"
    report(label, "tamsel", timed(native_bfs_many)[0])
    report(label, "networkx*", timed(nx_bfs_sample)[0] * n / len(sample))
    report(label, "rustworkx distance_matrix", timed(lambda: rx.distance_matrix(R))[0])
    del G, g, R
    gc.collect()

    # One source of the large graph.
    G = weighted_graph(args.n_large, args.m_large, seed=2)
    g = convert(G)
    R = rx_graph(G)
    label = f"one source n={len(G)} m={G.number_of_edges()}"
    t_nat, (order, dist) = timed(lambda: g.dijkstra_lengths(0, "weight"), repeat=3)
    report(label + " dijkstra", "tamsel", t_nat)
    t, ref = timed(lambda: nx.single_source_dijkstra_path_length(G, 0, weight="weight"))
    assert list(ref) == order and list(ref.values()) == dist
    report(label + " dijkstra", "networkx", t)
    report(label + " dijkstra", "rustworkx",
           timed(lambda: rx.dijkstra_shortest_path_lengths(R, 0, float), repeat=3)[0])
    t_nat, (order, levels) = timed(lambda: g.bfs_lengths(0, math.inf), repeat=3)
    report(label + " bfs", "tamsel", t_nat)
    t, ref = timed(lambda: nx.single_source_shortest_path_length(G, 0))
    assert list(ref) == order and list(ref.values()) == levels
    report(label + " bfs", "networkx", t)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="2*10^3/10^4 and 10^5/5*10^5 nodes/edges")
    p.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    p.add_argument("--n-small", type=int)
    p.add_argument("--m-small", type=int)
    p.add_argument("--n-large", type=int)
    p.add_argument("--m-large", type=int)
    p.add_argument("--nx-sources", type=int, default=50, help="NetworkX sources timed for the all-sources runs")
    args = p.parse_args(argv)
    small = (2000, 10**4) if args.quick else (10**4, 5 * 10**4)
    large = (10**5, 5 * 10**5) if args.quick else (10**6, 3 * 10**6)
    args.n_small = args.n_small or small[0]
    args.m_small = args.m_small or small[1]
    args.n_large = args.n_large or large[0]
    args.m_large = args.m_large or large[1]
    if args.child:
        run_child(args)
        return

    forward = [f"--n-small={args.n_small}", f"--m-small={args.m_small}", f"--n-large={args.n_large}",
               f"--m-large={args.m_large}", f"--nx-sources={args.nx_sources}"]
    print(__doc__.splitlines()[0])
    print("networkx* = timed on a sample of sources, scaled to all sources")
    for title, env in (("one thread each", {"TAMSEL_NUM_THREADS": "1", "RAYON_NUM_THREADS": "1"}),
                       ("default thread counts", {})):
        child_env = dict(os.environ)
        for k in ("TAMSEL_NUM_THREADS", "RAYON_NUM_THREADS"):
            child_env.pop(k, None)
        child_env.update(env)
        out = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", *forward], env=child_env,
                             check=True, capture_output=True, text=True).stdout
        rows = {}
        for line in out.splitlines():
            name, lib, seconds = line.split("\t")
            rows.setdefault(name, {})[lib] = float(seconds)
        print(f"\n== {title} ==")
        print(f"{'benchmark':58} {'library':26} {'seconds':>9} {'peer/tamsel':>12}")
        for name, libs in rows.items():
            ours = libs["tamsel"]
            for lib, seconds in libs.items():
                ratio = "" if lib == "tamsel" else f"{seconds / ours:11.1f}x"
                print(f"{name:58} {lib:26} {seconds:9.4f} {ratio:>12}")


if __name__ == "__main__":
    main()
