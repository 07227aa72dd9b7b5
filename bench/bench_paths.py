"""BFS levels, Dijkstra distances and paths: tamsel._core against NetworkX and rustworkx.

Runs itself twice in subprocesses, once with one thread for every library
(TAMSEL_NUM_THREADS=1, RAYON_NUM_THREADS=1) and once with the default pool
sizes, and prints seconds (the best round, and how far the median round lies
above it) and ratios of the best rounds measured in the same process:

- dijkstra_many and dijkstra_stats over all sources of a weighted graph
  (default 10^4 nodes, 5*10^4 edges) vs NetworkX's
  single_source_dijkstra_path_length per source (networkx*: timed on a
  sample of sources and scaled to all) and rustworkx's
  all_pairs_dijkstra_path_lengths;
- bfs_many over all sources of that graph vs NetworkX's
  single_source_shortest_path_length per source (scaled likewise) and
  rustworkx's distance_matrix;
- dijkstra_tree_many over all sources of that graph (distances, parents and
  first-seen order per source) vs NetworkX's all_pairs_dijkstra (timed per
  source on a sample, as networkx*) and rustworkx's
  all_pairs_dijkstra_shortest_paths;
- dijkstra_lengths and bfs_lengths from one source of a large graph
  (default 10^6 nodes, 2*10^6 edges) vs NetworkX and rustworkx's
  dijkstra_shortest_path_lengths;
- all_shortest_paths with next_path enumerating every shortest path across
  a grid graph from corner to corner (default 11x11: 184,756 paths) vs
  NetworkX's all_shortest_paths.

Conversion (build_graph) is not timed. dijkstra_many and bfs_many build
their Python lists in batches of sources so that memory stays bounded;
rustworkx's all-pairs result is a native mapping converted lazily, so it
does not pay for Python objects. --quick uses 1000/5000 and 2*10^4/10^5
nodes/edges, a 7x7 grid, 4 NetworkX sources and 2 rounds.
"""

import argparse
import gc
import math
import os
import random
import subprocess
import sys

import networkx as nx

from timing import LEGEND, Timing, cell, head, measure, parse

BATCH = 500


def weighted_graph(n, m, seed):
    rng = random.Random(seed)
    edges = {}
    while len(edges) < m:
        u, v = rng.randrange(n), rng.randrange(n)
        if u != v and (v, u) not in edges:
            edges[u, v] = rng.random() * 10
    G = nx.Graph()
    G.add_nodes_from(range(n))
    G.add_weighted_edges_from((u, v, w) for (u, v), w in edges.items())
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


def compare(name, contenders, repeat, report):
    """Times every (library, fn, scale) in turn, `repeat` rounds, and
    reports each library's Timing times its scale; fn None: `scale` is a
    Timing measured elsewhere."""
    rounds = {lib: [] for lib, _, _ in contenders}
    for _ in range(repeat):
        for lib, fn, scale in contenders:
            if fn is not None:
                rounds[lib].append(measure(fn).min * scale)
    for lib, fn, scale in contenders:
        report(name, lib, scale if fn is None else Timing.of(rounds[lib]))


def rx_all_paths_seconds(args):
    """rustworkx's all_pairs_dijkstra_shortest_paths on the smaller graph,
    timed in a process of its own: its result holds every path at once
    (about 10 GB at 10^4 nodes), and a run that the system stops for lack of
    memory is reported as NaN instead of ending the benchmark."""
    cmd = [sys.executable, os.path.abspath(__file__), "--rx-paths", f"--n-small={args.n_small}",
           f"--m-small={args.m_small}"]
    done = subprocess.run(cmd, capture_output=True, text=True)
    return parse(done.stdout) if done.returncode == 0 else Timing.of([math.nan])


def run_rx_paths(args):
    import rustworkx as rx
    R = rx_graph(weighted_graph(args.n_small, args.m_small, seed=1))
    print(measure(lambda: rx.all_pairs_dijkstra_shortest_paths(R, float)).text())


def run_child(args):
    """One measurement run; prints `name<TAB>library<TAB>Timing.text()` lines."""
    import rustworkx as rx

    def report(name, lib, timing):
        print(f"{name}\t{lib}\t{timing.text()}", flush=True)

    # All sources of the smaller graph.
    G = weighted_graph(args.n_small, args.m_small, seed=1)
    g = convert(G)
    R = rx_graph(G)
    n = len(G)
    sample = list(range(0, n, max(1, n // args.nx_sources)))[: args.nx_sources]
    scale = n / len(sample)

    # Same distances from every library (spot check on a few sources). The
    # rustworkx all-pairs run is timed once and reported for both rows.
    t_rx = measure(lambda: rx.all_pairs_dijkstra_path_lengths(R, float))
    apl = t_rx.result
    t_rx = t_rx._replace(result=None)
    for s in sample[:3]:
        order, dist = g.dijkstra_lengths(s, "weight")
        ref = nx.single_source_dijkstra_path_length(G, s, weight="weight")
        assert list(ref) == order and [float(x) for x in ref.values()] == dist
        assert all(math.isclose(apl[s][v], d, rel_tol=1e-12) for v, d in zip(order[1:], dist[1:]))
    del apl

    def batches(method, *args):
        """`method` over all sources, BATCH sources a call."""
        def run():
            for start in range(0, n, BATCH):
                method(list(range(start, min(n, start + BATCH))), *args)
        return run

    native_many = batches(g.dijkstra_many, "weight")

    def nx_sample():
        for s in sample:
            nx.single_source_dijkstra_path_length(G, s, weight="weight")

    label = f"dijkstra all sources n={n} m={G.number_of_edges()}"
    compare(label + " dijkstra_many", [("tamsel", native_many, 1), ("networkx*", nx_sample, scale),
                                       ("rustworkx all_pairs", None, t_rx)], args.repeat, report)
    compare(label + " dijkstra_stats", [("tamsel", lambda: g.dijkstra_stats("weight"), 1),
                                        ("networkx*", nx_sample, scale),
                                        ("rustworkx all_pairs", None, t_rx)], args.repeat, report)

    native_bfs_many = batches(g.bfs_many, math.inf)

    def nx_bfs_sample():
        for s in sample:
            nx.single_source_shortest_path_length(G, s)

    compare(f"bfs_many all sources n={n}", [("tamsel", native_bfs_many, 1), ("networkx*", nx_bfs_sample, scale),
                                            ("rustworkx distance_matrix", lambda: rx.distance_matrix(R), 1)],
            args.repeat, report)

    # Path trees from every source. all_pairs_dijkstra yields
    # single_source_dijkstra(G, v) for v in G, so the sample times exactly
    # its work per source. The same trees from every library (spot check).
    for s in sample[:3]:
        order, dist, parent, _ = g.dijkstra_tree(s, "weight")
        ref_dist, ref_paths = nx.single_source_dijkstra(G, s, weight="weight")
        assert list(ref_dist) == order and [float(x) for x in ref_dist.values()] == dist
        paths = {}
        for v, p in zip(order, parent):
            paths[v] = [v] if p == 4294967295 else paths[p] + [v]
        assert paths == ref_paths
        assert g.dijkstra_tree_many([s], "weight") == [g.dijkstra_tree(s, "weight")]

    native_tree_many = batches(g.dijkstra_tree_many, "weight")

    def nx_tree_sample():
        for s in sample:
            nx.single_source_dijkstra(G, s, weight="weight")

    compare(f"dijkstra_tree_many all sources n={n}",
            [("tamsel", native_tree_many, 1), ("networkx* all_pairs_dijkstra", nx_tree_sample, scale),
             ("rustworkx all_pairs_paths", None, rx_all_paths_seconds(args))], args.repeat, report)
    G = g = R = None
    gc.collect()

    # One source of the large graph.
    G = weighted_graph(args.n_large, args.m_large, seed=2)
    g = convert(G)
    R = rx_graph(G)
    order, dist = g.dijkstra_lengths(0, "weight")
    ref = nx.single_source_dijkstra_path_length(G, 0, weight="weight")
    assert list(ref) == order and [float(x) for x in ref.values()] == dist
    order, levels = g.bfs_lengths(0, math.inf)
    ref = nx.single_source_shortest_path_length(G, 0)
    assert list(ref) == order and list(ref.values()) == levels
    del ref
    label = f"one source n={len(G)} m={G.number_of_edges()}"
    compare(label + " dijkstra_lengths",
            [("tamsel", lambda: g.dijkstra_lengths(0, "weight"), 1),
             ("networkx", lambda: nx.single_source_dijkstra_path_length(G, 0, weight="weight"), 1),
             ("rustworkx", lambda: rx.dijkstra_shortest_path_lengths(R, 0, float), 1)], args.repeat, report)
    compare(label + " bfs_lengths",
            [("tamsel", lambda: g.bfs_lengths(0, math.inf), 1),
             ("networkx", lambda: nx.single_source_shortest_path_length(G, 0), 1)], args.repeat, report)
    G = g = R = None
    gc.collect()

    # Every shortest path across a grid, corner to corner.
    G = nx.grid_2d_graph(args.grid, args.grid)
    g = convert(G)
    nodes = list(G)
    corner, far = (0, 0), (args.grid - 1, args.grid - 1)
    s, t = nodes.index(corner), nodes.index(far)

    def native_all_paths():
        walk = g.all_shortest_paths(s, t)
        count = 0
        while walk.next_path() is not None:
            count += 1
        return count

    walk = g.all_shortest_paths(s, t)
    for ref in nx.all_shortest_paths(G, corner, far):
        assert [nodes[v] for v in walk.next_path()] == ref
    assert walk.next_path() is None
    expected = math.comb(2 * (args.grid - 1), args.grid - 1)
    assert native_all_paths() == expected
    compare(f"all_shortest_paths {args.grid}x{args.grid} grid corner to corner ({expected} paths)",
            [("tamsel", native_all_paths, 1),
             ("networkx", lambda: sum(1 for _ in nx.all_shortest_paths(G, corner, far)), 1)], max(args.repeat, 5),
            report)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="10^3/5*10^3 and 2*10^4/10^5 nodes/edges, 4 NetworkX sources")
    p.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    p.add_argument("--rx-paths", action="store_true", help=argparse.SUPPRESS)
    p.add_argument("--n-small", type=int)
    p.add_argument("--m-small", type=int)
    p.add_argument("--n-large", type=int)
    p.add_argument("--m-large", type=int)
    p.add_argument("--nx-sources", type=int, help="NetworkX sources timed for the all-sources runs (default 20,"
                   " 4 with --quick)")
    p.add_argument("--grid", type=int, help="side of the grid for all_shortest_paths (default 11, 7 with --quick)")
    p.add_argument("--repeat", type=int, help="rounds per benchmark, best kept (default 1, 2 with --quick)")
    args = p.parse_args(argv)
    small = (1000, 5000) if args.quick else (10**4, 5 * 10**4)
    large = (2 * 10**4, 10**5) if args.quick else (10**6, 2 * 10**6)
    args.n_small = args.n_small or small[0]
    args.m_small = args.m_small or small[1]
    args.n_large = args.n_large or large[0]
    args.m_large = args.m_large or large[1]
    args.repeat = args.repeat or (2 if args.quick else 1)
    args.nx_sources = args.nx_sources or (4 if args.quick else 20)
    args.grid = args.grid or (7 if args.quick else 11)
    if args.rx_paths:
        run_rx_paths(args)
        return
    if args.child:
        run_child(args)
        return

    forward = [f"--n-small={args.n_small}", f"--m-small={args.m_small}", f"--n-large={args.n_large}",
               f"--m-large={args.m_large}", f"--nx-sources={args.nx_sources}", f"--repeat={args.repeat}",
               f"--grid={args.grid}"]
    print(__doc__.splitlines()[0])
    print("networkx* = timed on a sample of sources, scaled to all sources")
    print(LEGEND)
    for title, env in (("one thread each", {"TAMSEL_NUM_THREADS": "1", "RAYON_NUM_THREADS": "1"}),
                       (f"default thread counts ({os.cpu_count()} logical processors)", {})):
        child_env = dict(os.environ)
        for k in ("TAMSEL_NUM_THREADS", "RAYON_NUM_THREADS"):
            child_env.pop(k, None)
        child_env.update(env)
        out = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", *forward], env=child_env,
                             check=True, capture_output=True, text=True).stdout
        rows = {}
        for line in out.splitlines():
            name, lib, timing = line.split("\t")
            rows.setdefault(name, {})[lib] = parse(timing)
        print(f"\n== {title} ==")
        print(f"{'benchmark':66} {'library':30} {head('seconds')} {'peer/tamsel':>12}")
        for name, libs in rows.items():
            ours = libs["tamsel"].min
            for lib, t in libs.items():
                ratio = "" if lib == "tamsel" else "not run" if t.min != t.min else f"{t.min / ours:.1f}x"
                print(f"{name:66} {lib:30} {cell(t)} {ratio:>12}")


if __name__ == "__main__":
    main()
