"""Triangle counts, Katz and eigenvector centrality: NetworkX against
python-igraph and tamsel._core.

Graphs are seeded sparse Erdos-Renyi (gnm) and Barabasi-Albert graphs of
10^4 nodes (--quick), or 10^5 and 10^6 nodes (full run), unweighted and, for
Katz, with uniform random float weights. Every time is the best of a few
runs in seconds, beside how far the median run lies above it; ratios are peer time / _core time (higher means _core is
faster). Conversion from NetworkX (build_graph) is timed on its own and
excluded from the algorithm times.

This process runs _core with one worker thread (TAMSEL_NUM_THREADS=1), so
the "NX/core" ratio is per thread. The triangle counts are timed again with
every processor in a subprocess that reads the same converted graph from
its serialized bytes (the pool size is fixed when it is first used).
igraph's per-node triangle counts are those behind
transitivity_local_undirected; it runs with OMP_NUM_THREADS=1 unless set.

Eigenvector centrality keeps the interpreter lock and calls math.hypot on a
tuple of n new floats every iteration: its section splits the time into the
calls of hypot itself, the native arithmetic (estimated from Katz's
iteration, which does the same row walk and error sum) and the rest (making
the floats and the tuple, the call).
"""

import argparse
import math
import os
import random
import subprocess
import sys
import tempfile
import time

os.environ["TAMSEL_NUM_THREADS"] = "1"
os.environ.setdefault("OMP_NUM_THREADS", "1")

import networkx as nx  # noqa: E402

from tamsel import _core  # noqa: E402
from timing import LEGEND, cell, head, measure, parse  # noqa: E402

try:
    import igraph as ig
except ImportError:  # the peer is optional
    ig = None

COMPENSATED = sys.version_info >= (3, 12)


def make_graphs(sizes):
    for n in sizes:
        m = 5 if n <= 10**5 else 3
        yield f"ER n={n:.0e}", nx.gnm_random_graph(n, m * n, seed=n)
        yield f"BA n={n:.0e}", nx.barabasi_albert_graph(n, m, seed=n + 1)


def add_weights(G, seed):
    rng = random.Random(seed)
    for _, _, d in G.edges(data=True):
        d["weight"] = rng.random() + 0.5
    return G


def convert(G):
    nodes = list(G)
    index = {u: i for i, u in enumerate(nodes)}
    return _core.build_graph(nodes, index, G._adj, G.is_directed(), [("weight", 1)], G.is_multigraph())


def ratio(a, b):
    return f"{'-':>8}" if a is None or b is None else f"{a.min / b.min:8.1f}"


WORKER = """
import sys
from tamsel import _core
from timing import measure
g = _core._core_graph_from_bytes(open(sys.argv[1], "rb").read())
print(measure(g.triangle_counts, int(sys.argv[2])).text())
"""


def all_threads_time(g, repeat):
    threads = os.cpu_count() or 1
    with tempfile.NamedTemporaryFile(suffix=".tms", delete=False) as f:
        f.write(g.__reduce__()[1][0])
        path = f.name
    try:
        here = os.path.dirname(os.path.abspath(__file__))
        env = dict(os.environ, TAMSEL_NUM_THREADS=str(threads),
                   PYTHONPATH=os.pathsep.join([here, *filter(None, [os.environ.get("PYTHONPATH")])]))
        out = subprocess.run([sys.executable, "-c", WORKER, path, str(repeat)], env=env, capture_output=True,
                             text=True, check=True).stdout
    finally:
        os.unlink(path)
    return parse(out), threads


def triangles(name, G, g, repeat):
    nx_time = measure(lambda: nx.triangles(G))
    expected = nx_time.result
    got = g.triangle_counts()
    assert [t // 2 for t, _, _ in got] == [expected[v] for v in G], "counts differ from NetworkX"
    ig_time = None
    if ig is not None:
        I = ig.Graph(n=len(G), edges=list(G.edges()))
        ig_time = measure(lambda: I.transitivity_local_undirected(mode="zero"), repeat)
    core = measure(lambda: g.triangle_counts(), repeat)
    core_all, threads = all_threads_time(g, repeat)
    print(f"{'triangle_counts':16} {name:10} {cell(nx_time)} {cell(ig_time)} {cell(core)} {cell(core_all)}"
          f" {ratio(nx_time, core)} {ratio(ig_time, core)} {ratio(ig_time, core_all)}   ({threads} threads)",
          flush=True)


def katz(name, G, g, repeat, weight):
    alpha = 0.01
    n = len(G)
    nx_time = measure(lambda: nx.katz_centrality(G, alpha=alpha, normalized=False, weight=weight))
    expected = nx_time.result
    order = list(range(n))
    call = lambda: g.katz(order, alpha, 1.0, weight, 1000, 1e-6, COMPENSATED)
    assert call() == [expected[v] for v in G], "scores differ from NetworkX"
    core = measure(call, repeat)
    label = "katz" + (" (weighted)" if weight else "")
    print(f"{label:16} {name:10} {cell(nx_time)} {cell(None)} {cell(core)} {cell(None)}"
          f" {ratio(nx_time, core)} {ratio(None, core)} {ratio(None, None)}", flush=True)


def eigenvector(name, G, g, repeat):
    n = len(G)
    order = list(range(n))
    x0 = [1 / n] * n
    nx_time = measure(lambda: nx.eigenvector_centrality(G, max_iter=1000))
    expected = nx_time.result
    call = lambda: g.eigenvector(order, x0, None, 1000, 1e-6, math.hypot, COMPENSATED)
    assert call() == [expected[v] for v in G], "scores differ from NetworkX"
    core = measure(call, repeat)

    inside = [0.0, 0]

    def timed_hypot(*values):
        t = time.perf_counter()
        r = math.hypot(*values)
        inside[0] += time.perf_counter() - t
        inside[1] += 1
        return r

    g.eigenvector(order, x0, None, 1000, 1e-6, timed_hypot, COMPENSATED)
    iterations = inside[1]
    # Katz with as many iterations (it cannot converge with tol 0) does the
    # same row walk, elementwise step and error sum without Python.
    arithmetic = measure(lambda: g.katz(order, 0.01, 1.0, None, iterations, 0.0, COMPENSATED), repeat).min
    rest = core.min - inside[0] - arithmetic
    print(f"{'eigenvector':16} {name:10} {cell(nx_time)} {cell(None)} {cell(core)} {cell(None)}"
          f" {ratio(nx_time, core)} {ratio(None, core)} {ratio(None, None)}", flush=True)
    print(f"{'':16} {'':10}   {iterations} iterations: hypot {inside[0]:.4f} s, native arithmetic ~{arithmetic:.4f} s,"
          f" floats, tuple and call ~{max(rest, 0.0):.4f} s", flush=True)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="graphs of 10^4 nodes only")
    args = p.parse_args(argv)
    sizes = [10**4] if args.quick else [10**5, 10**6]
    repeat = 3 if args.quick else 5
    print(f"machine: {os.cpu_count()} logical processors; _core here with 1 worker thread; {LEGEND}")
    titles = (f"{'algorithm':16} {'graph':10} {head('NetworkX')} {head('igraph')} {head('_core(1)')}"
              f" {head('_core(all)')} {'NX/core':>8} {'ig/core':>8} {'ig/all':>8}")
    for name, G in make_graphs(sizes):
        conv = measure(lambda: convert(G))
        g = conv.result
        print(f"\n{name}: {len(G)} nodes, {G.number_of_edges()} edges; build_graph {conv.min:.3f} s")
        print(titles)
        triangles(name, G, g, repeat)
        katz(name, G, g, repeat, None)
        eigenvector(name, G, g, repeat)
        W = add_weights(G, seed=len(G))
        katz(name, W, convert(W), repeat, "weight")
        del g, W


if __name__ == "__main__":
    main()
