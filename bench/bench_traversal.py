"""BFS and DFS edge orders, BFS trees and bidirectional Dijkstra: tamsel._core against NetworkX.

Prints seconds and ratios measured in one run (conversion not timed):

- bfs_edges, dfs_forward and bfs_tree from one source of a random graph
  (default 10^6 nodes, 2*10^6 edges) vs NetworkX's bfs_edges, dfs_edges and
  bfs_predecessors (each consumed into a list); these methods return lists
  of about 2n Python ints, so each is also compared with the same search in
  C++ alone (bench/cpp/bare_traversal, built here with CMake) plus the cost
  of making lists of those ints (array('I').tolist() of the same values);
- bidirectional_dijkstra between opposite corners of a weighted grid
  (default 1000 x 1000) vs NetworkX's bidirectional_dijkstra;
- short queries on a random graph (default 10^6 nodes, 3*10^6 edges):
  bidirectional_bfs, bidirectional_dijkstra and dijkstra_path between an
  adjacent pair and a pair two hops apart, per call, vs NetworkX's
  bidirectional_shortest_path, bidirectional_dijkstra and dijkstra_path
  (and igraph's get_shortest_path when igraph is installed). A short search
  should cost what it reaches, not the size of the graph.

The methods run on the calling thread (no pool). --quick uses 5*10^4 nodes and
a 200 x 200 grid (and 5*10^4 nodes, 1.5*10^5 edges for the short queries).
"""

import argparse
import array
import gc
import math
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile

import networkx as nx

from timing import LEGEND, Timing, cell, head, measure

ROOT = pathlib.Path(__file__).resolve().parents[1]


def random_graph(n, m, seed):
    rng = random.Random(seed)
    edges = set()
    while len(edges) < m:
        u, v = rng.randrange(n), rng.randrange(n)
        if u != v and (v, u) not in edges:
            edges.add((u, v))
    G = nx.Graph()
    G.add_nodes_from(range(n))
    G.add_edges_from(sorted(edges, key=lambda e: rng.random()))
    return G


def weighted_grid(side, seed):
    rng = random.Random(seed)
    G = nx.grid_2d_graph(side, side)
    for _, _, d in G.edges(data=True):
        d["weight"] = rng.choice([1, 2, 0.5, 1.5, 3])
    return G


def convert(G):
    from tamsel import _core
    nodes = list(G)
    index = {v: i for i, v in enumerate(nodes)}
    return _core.build_graph(nodes, index, G._adj, G.is_directed(), [("weight", 1)], False), nodes, index


def bare_program():
    """The path of bench/cpp/bare_traversal, built on first use, or None."""
    cmake = shutil.which("cmake")
    if not cmake:
        return None
    build = ROOT / "build" / "bench-cpp"
    configure = [cmake, "-S", str(ROOT), "-B", str(build), "-DTAMSEL_CPP_BENCH=ON", "-DCMAKE_BUILD_TYPE=Release",
                 f"-DPython_EXECUTABLE={sys.executable}"]
    if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja"]
    try:
        subprocess.run(configure, check=True, capture_output=True)
        subprocess.run([cmake, "--build", str(build), "--target", "bare_traversal", "-j2"], check=True,
                       capture_output=True)
    except subprocess.CalledProcessError as e:
        print("bare kernel build failed:", e.stderr.decode(errors="replace")[-2000:], file=sys.stderr)
        return None
    return build / "bare_traversal"


def bare_times(program, g, mode, args):
    """Kernel name -> Timing of the C++ program on the rows of g (it prints
    the best of its rounds only)."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "graph.tms")
        with open(path, "wb") as f:
            f.write(g.__reduce__()[1][0])
        out = subprocess.run([str(program), mode, path, *map(str, args)], check=True, capture_output=True, text=True,
                             env=dict(os.environ, TAMSEL_NUM_THREADS="1")).stdout
    return {name: Timing.of([float(sec)]) for name, sec in (line.split("\t") for line in out.splitlines())}


def list_cost(lists, repeat):
    """Seconds to make Python lists of these u32 values from native arrays."""
    arrays = [array.array("I", values) for values in lists]
    return measure(lambda: [a.tolist() for a in arrays], repeat)


def per_call(fn, calls, repeat):
    """Timing of one fn() call: `repeat` rounds of `calls` calls each, divided by `calls`."""

    def round_of_calls():
        for _ in range(calls):
            fn()

    return measure(round_of_calls, repeat).scaled(1 / calls)


def short_queries(n, m, repeat):
    """Point-to-point searches between near nodes of a large random graph."""
    G = random_graph(n, m, seed=3)
    g, nodes, index = convert(G)
    s = 0
    adjacent = next(iter(G[s]))
    two_hops = next(w for v in G[s] for w in G[v] if w != s and w not in G[s])
    try:
        import igraph
        ig = igraph.Graph(n=n, edges=list(G.edges()))
    except ImportError:
        ig = None
    for label, t in (("adjacent pair", adjacent), ("two hops apart", two_hops)):
        assert g.bidirectional_bfs(s, t) == nx.bidirectional_shortest_path(G, s, t)
        d, path = g.bidirectional_dijkstra(s, t, None)
        assert (d, path) == nx.bidirectional_dijkstra(G, s, t)
        d, path = g.dijkstra_path(s, t, None)
        assert path == nx.dijkstra_path(G, s, t)
        cases = [
            ("bidirectional_bfs", lambda: g.bidirectional_bfs(s, t),
             lambda: nx.bidirectional_shortest_path(G, s, t), "nx.bidirectional_shortest_path"),
            ("bidirectional_dijkstra", lambda: g.bidirectional_dijkstra(s, t, None),
             lambda: nx.bidirectional_dijkstra(G, s, t), "nx.bidirectional_dijkstra"),
            ("dijkstra_path", lambda: g.dijkstra_path(s, t, None), lambda: nx.dijkstra_path(G, s, t),
             "nx.dijkstra_path"),
        ]
        for method, native, reference, ref_name in cases:
            name = f"random n={n} m={m} {label} {method}"
            t_nx = per_call(reference, 200, repeat)
            row_us(name, ref_name, t_nx)
            row_us(name, "tamsel", per_call(native, 2000, repeat), t_nx)
            if ig is not None and method == "bidirectional_bfs":
                row_us(name, "igraph get_shortest_path", per_call(lambda: ig.get_shortest_path(s, t), 200, repeat),
                       t_nx)


def row_us(name, lib, seconds, ref=None):
    ratio = "" if ref is None else f"{ref.min / seconds.min:8.1f}x"
    print(f"{name:<64} {lib:<32} {cell(seconds.scaled(1e6), digits=2)} us {ratio}", flush=True)


def row(name, lib, seconds, ref=None):
    ratio = "" if ref is None else f"{ref.min / seconds.min:8.1f}x"
    print(f"{name:<48} {lib:<28} {cell(seconds)} {ratio}", flush=True)


def edge_orders(n, m, args, program):
    """bfs_edges, dfs_forward and bfs_tree over the whole of a random graph."""
    G = random_graph(n, m, seed=1)
    g, nodes, index = convert(G)
    s = 0
    depth = len(G)
    parents, children = g.bfs_edges(s, depth)
    assert list(zip(parents, children)) == list(nx.bfs_edges(G, s))
    dparents, dchildren = g.dfs_forward([s], depth)
    assert list(zip(dparents[1:], dchildren[1:])) == list(nx.dfs_edges(G, s))
    order, tparents = g.bfs_tree(s, math.inf)
    assert list(zip(order[1:], tparents[1:])) == list(nx.bfs_predecessors(G, s))
    bare = bare_times(program, g, "edges", [s, args.repeat]) if program else {}

    label = f"random n={n} m={m}"
    cases = [
        ("bfs_edges", lambda: g.bfs_edges(s, depth), lambda: list(nx.bfs_edges(G, s)), "nx.bfs_edges",
         [parents, children]),
        ("dfs_forward", lambda: g.dfs_forward([s], depth), lambda: list(nx.dfs_edges(G, s)), "nx.dfs_edges",
         [dparents, dchildren]),
        ("bfs_tree", lambda: g.bfs_tree(s, math.inf), lambda: list(nx.bfs_predecessors(G, s)),
         "nx.bfs_predecessors", [order, tparents]),
    ]
    for name, native, reference, ref_name, lists in cases:
        t_nx = measure(reference, 1 if not args.quick else args.repeat)
        t_native = measure(native, args.repeat)
        row(f"{label} {name}", ref_name, t_nx)
        row(f"{label} {name}", "tamsel", t_native, t_nx)
        if name in bare:
            t_lists = list_cost(lists, args.repeat)
            floor = bare[name].min + t_lists.min
            row(f"{label} {name}", "bare C++ search", bare[name])
            row(f"{label} {name}", "Python lists alone", t_lists)
            print(f"{'':<48} tamsel / (bare + lists) = {t_native.min / floor:.3f}", flush=True)


def grid_query(side, args, program):
    """bidirectional_dijkstra between opposite corners of a weighted grid."""
    G = weighted_grid(side, seed=2)
    g, nodes, index = convert(G)
    s, t = index[(0, 0)], index[(side - 1, side - 1)]
    d, path = g.bidirectional_dijkstra(s, t, "weight")
    d_nx, path_nx = nx.bidirectional_dijkstra(G, (0, 0), (side - 1, side - 1), weight="weight")
    assert d == d_nx and [nodes[i] for i in path] == path_nx
    label = f"grid {side}x{side} corner to corner"
    t_nx = measure(lambda: nx.bidirectional_dijkstra(G, (0, 0), (side - 1, side - 1), weight="weight"),
                1 if not args.quick else args.repeat)
    t_native = measure(lambda: g.bidirectional_dijkstra(s, t, "weight"), args.repeat)
    row(f"{label} bidirectional_dijkstra", "nx.bidirectional_dijkstra", t_nx)
    row(f"{label} bidirectional_dijkstra", "tamsel", t_native, t_nx)
    if program:
        bare = bare_times(program, g, "bidir", [s, t, args.repeat])
        row(f"{label} bidirectional_dijkstra", "bare C++ search", bare["bidirectional_dijkstra"])


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="5*10^4 nodes and a 200 x 200 grid")
    p.add_argument("--repeat", type=int, default=3, help="rounds per measurement, best kept")
    p.add_argument("--short-only", action="store_true", help="only the short queries")
    args = p.parse_args(argv)
    n, m = (5 * 10**4, 25 * 10**4) if args.quick else (10**6, 2 * 10**6)
    side = 200 if args.quick else 1000
    print(__doc__.splitlines()[0])
    print(f"machine: {os.cpu_count()} logical processors; every search below runs on one thread")
    print(LEGEND)
    print(f"{'':<48} {'library':<28} {head('seconds')} ratio (NetworkX / library)")
    if args.short_only:
        short_queries(n if args.quick else 10**6, 3 * (n if args.quick else 10**6), args.repeat)
        return 0
    program = bare_program()

    edge_orders(n, m, args, program)
    gc.collect()
    grid_query(side, args, program)
    gc.collect()
    short_queries(n if args.quick else 10**6, 3 * (n if args.quick else 10**6), args.repeat)


if __name__ == "__main__":
    sys.exit(main())
