"""Betweenness, edge betweenness, closeness, harmonic centrality and PageRank: NetworkX against
rustworkx, python-igraph and tamsel._core.

Graphs are seeded sparse Erdos-Renyi (gnm, 5 edges per node) and
Barabasi-Albert (3 edges per new node) graphs at 10^3, 10^4 and 10^5 nodes,
unweighted and with uniform random float weights. Every time is the best of a
few runs in seconds, beside how far the median run lies above it; ratios are
peer time / _core time of the best runs (higher means _core is faster).
Conversion from NetworkX is timed on its own and excluded from the algorithm
times.

Betweenness from every node takes NetworkX minutes to hours beyond 10^3
nodes (and the other tools minutes at 10^5), so there a tool runs a sample of
sources and its time is scaled by n / sample; such times carry a "~".
rustworkx cannot restrict the sources and is run only where all sources are
used (it has no weighted betweenness, edge betweenness or closeness).
Closeness and harmonic centrality over all nodes are timed the same way:
NetworkX on a sample of sources, scaled per source ("~").
The thread section runs the 2000-node, 10^4-edge graph (and closeness on a
sparse 10^5-node graph) in subprocesses with TAMSEL_NUM_THREADS and
RAYON_NUM_THREADS set, since both pools are fixed when first used; its
NetworkX column is single-threaded, so NX/core at T threads divided by T is
the ratio per thread. igraph
runs with OMP_NUM_THREADS=1 unless it is set: its OpenMP threads spin for
a large fraction of a second per call on a busy machine.

The large PageRank section runs the default tolerance and one at which the
iteration really runs (NetworkX stops when err < n * tol, so a large graph
converges at once with the default), and prints the time of one iteration
beside NetworkX's own SciPy loop, both taken from forced runs of k and 2k
iterations so that the set-up cancels.
"""

import argparse
import os
import random
import subprocess
import sys

import networkx as nx

from tamsel import _core
from timing import LEGEND, Timing, cell, head, measure, parse

os.environ.setdefault("OMP_NUM_THREADS", "1")
HERE = os.path.dirname(os.path.abspath(__file__))

try:
    import rustworkx as rx
except ImportError:  # the peer is optional
    rx = None
try:
    import igraph as ig
except ImportError:
    ig = None


def add_weights(G, seed):
    rng = random.Random(seed)
    for _, _, d in G.edges(data=True):
        d["weight"] = rng.random() * 10 + 0.1
    return G


def make_graphs(sizes):
    for n in sizes:
        yield f"ER n={n}", add_weights(nx.gnm_random_graph(n, 5 * n, seed=n), seed=1)
        yield f"BA n={n}", add_weights(nx.barabasi_albert_graph(n, 3, seed=n), seed=2)


def convert(G):
    nodes = list(G)
    index = {u: i for i, u in enumerate(nodes)}
    return _core.build_graph(nodes, index, G._adj, G.is_directed(), [("weight", 1)], G.is_multigraph())


PEERS = [("rustworkx", "rx"), ("igraph", "ig")]


class Table:
    """Rows of times (Timings, or (Timing, estimated) pairs) and ratios."""

    def __init__(self, title):
        print(f"\n{title}; {LEGEND}")
        line = f"{'algorithm':26} {'graph':12} {head('NetworkX')}"
        for name, _ in PEERS:
            line += f" {head(name)}"
        line += f" {head('_core')} {'NX/core':>9}"
        for _, short in PEERS:
            line += f" {short + '/core':>9}"
        print(line)

    def row(self, algorithm, graph, nx_time, peer_times, core_time):
        def parts(t):
            return (t, False) if t is None or isinstance(t, Timing) else t

        def text(t):
            t, est = parts(t)
            return cell(t, mark="~" if est else " ")

        def ratio(t, width):
            t = parts(t)[0]
            return f"{'-':>{width}}" if t is None else f"{t.min / parts(core_time)[0].min:{width}.1f}"

        line = f"{algorithm:26} {graph:12} {text(nx_time)}"
        for name, _ in PEERS:
            line += f" {text(peer_times.get(name))}"
        line += f" {text(core_time)} {ratio(nx_time, 9)}"
        for name, _ in PEERS:
            line += f" {ratio(peer_times.get(name), 9)}"
        print(line, flush=True)


def conversions(graphs, repeat):
    print(f"\nconversion from NetworkX (paid once per graph); {LEGEND}")
    print(f"{'graph':12} {head('build_graph', 12)} {head('rustworkx', 12)} {head('igraph', 12)}")
    for name, G in graphs:
        core = measure(lambda: convert(G), repeat)
        rxt = measure(lambda: rx.networkx_converter(G, keep_attributes=True)) if rx else None
        igt = measure(lambda: ig.Graph.from_networkx(G)) if ig else None
        cells = [cell(t, 12) for t in (core, rxt, igt)]
        print(f"{name:12} {' '.join(cells)}", flush=True)


# Node and edge betweenness: (title, row label, the _core call, NetworkX's,
# rustworkx's (unweighted, all sources) and igraph's (edge betweenness: all
# sources only)).
BRANDES = {
    "betweenness": (
        "betweenness", "betweenness",
        lambda g, w, sources: g.betweenness(w, False, sources),
        lambda G, k, w: nx.betweenness_centrality(G, k=k, weight=w, seed=3),
        lambda R: rx.betweenness_centrality(R),
        lambda I, w, sources: I.betweenness(weights=w, sources=sources)),
    "edge_betweenness": (
        "edge betweenness", "edge betweenness",
        lambda g, w, sources: g.edge_betweenness(w, sources),
        lambda G, k, w: nx.edge_betweenness_centrality(G, k=k, weight=w, seed=3),
        lambda R: rx.edge_betweenness_centrality(R),
        lambda I, w, sources: I.edge_betweenness(weights=w)),
}


def brandes(algorithm, graphs, samples, repeat):
    """`samples[n]` = (NetworkX's source sample, the other tools' sample)."""
    title, label, core_run, nx_run, rx_run, ig_run = BRANDES[algorithm]
    table = Table(f"{title} (all sources, or a source sample scaled by n / sample: ~)")
    for name, G in graphs:
        n = len(G)
        g = convert(G)
        nx_sample, sample = samples[n]
        sources = None if sample == n else sorted(random.Random(3).sample(range(n), sample))
        I = ig.Graph.from_networkx(G) if ig else None
        R = rx.networkx_converter(G) if rx and sample == n else None

        def scaled(fn, k, repeat):
            return measure(fn, repeat).scaled(n / k), k < n

        for weight in (None, "weight"):
            core = scaled(lambda: core_run(g, weight, sources), sample, repeat)
            k = None if nx_sample == n else nx_sample
            nxt = scaled(lambda: nx_run(G, k, weight), nx_sample, 1)
            peers = {}
            if R is not None and weight is None:
                peers["rustworkx"] = measure(lambda: rx_run(R), repeat)
            if I is not None and (sources is None or algorithm == "betweenness"):
                peers["igraph"] = scaled(lambda: ig_run(I, weight, sources), sample, repeat)
            table.row(label + (" weighted" if weight else ""), name, nxt, peers, core)


def closeness_harmonic(graphs, nx_samples, repeat):
    """Every node as source for the native tools; NetworkX runs
    `nx_samples[n]` sources and is scaled per source."""
    table = Table("closeness and harmonic centrality (all nodes; NetworkX on a source sample: ~)")
    for name, G in graphs:
        n = len(G)
        g = convert(G)
        everyone = list(range(n))
        interest = [True] * n
        sample = list(G)[:nx_samples[n]]
        I = ig.Graph.from_networkx(G) if ig else None
        R = rx.networkx_converter(G) if rx else None

        def nx_scaled(fn):
            return measure(fn).scaled(n / len(sample)), len(sample) < n

        for weight in (None, "weight"):
            label = " weighted" if weight else ""
            core = measure(lambda: g.closeness(weight), repeat)
            nxt = nx_scaled(lambda: [nx.closeness_centrality(G, u, distance=weight) for u in sample])
            peers = {}
            if R is not None and weight is None:
                peers["rustworkx"] = measure(lambda: rx.closeness_centrality(R), repeat)
            if I is not None:
                peers["igraph"] = measure(lambda: I.closeness(weights=weight), repeat)
            table.row("closeness" + label, name, nxt, peers, core)

            core = measure(lambda: g.harmonic(everyone, interest, weight), repeat)
            nxt = nx_scaled(lambda: nx.harmonic_centrality(G, distance=weight, sources=sample))
            peers = {}
            if I is not None:
                peers["igraph"] = measure(lambda: I.harmonic_centrality(weights=weight), repeat)
            table.row("harmonic" + label, name, nxt, peers, core)


def pagerank(graphs, repeat):
    table = Table("pagerank (alpha 0.85, tol 1e-6)")
    nx.pagerank(nx.path_graph(3))  # imports scipy before the first timed call
    for name, G in graphs:
        g = convert(G)
        I = ig.Graph.from_networkx(G) if ig else None
        R = rx.networkx_converter(G.to_directed(), keep_attributes=True) if rx else None
        for weight in (None, "weight"):
            core = measure(lambda: g.pagerank(0.85, None, 100, 1e-6, None, weight, None), repeat)
            nxt = measure(lambda: nx.pagerank(G, weight=weight), 1)
            peers = {}
            if R is not None:
                fn = (lambda e: e["weight"]) if weight else None
                peers["rustworkx"] = measure(lambda: rx.pagerank(R, weight_fn=fn), repeat)
            if I is not None:
                peers["igraph"] = measure(lambda: I.pagerank(weights=weight), repeat)
            table.row("pagerank" + (" weighted" if weight else ""), name, nxt, peers, core)


THREAD_SCRIPT = """
import random, sys
import networkx as nx
from timing import measure
tool, algorithm, weighted, n, m, repeat = sys.argv[1], sys.argv[2], sys.argv[3] == "1", *map(int, sys.argv[4:])
G = nx.gnm_random_graph(n, m, seed=1)
rng = random.Random(1)
for _, _, d in G.edges(data=True):
    d["weight"] = rng.random() * 10 + 0.1
weight = "weight" if weighted else None
if tool == "core":
    from tamsel import _core
    nodes = list(G)
    g = _core.build_graph(nodes, {u: i for i, u in enumerate(nodes)}, G._adj, False, [("weight", 1)])
    runs = {
        "betweenness": lambda: g.betweenness(weight),
        "edge_betweenness": lambda: g.edge_betweenness(weight),
        "closeness": lambda: g.closeness(weight),
        "harmonic": lambda: g.harmonic(list(range(n)), [True] * n, weight),
    }
else:
    import rustworkx as rx
    R = rx.networkx_converter(G)
    runs = {
        "betweenness": lambda: rx.betweenness_centrality(R),
        "edge_betweenness": lambda: rx.edge_betweenness_centrality(R),
        "closeness": lambda: rx.closeness_centrality(R),
    }
run = runs[algorithm]
print(measure(run, repeat).text())
"""

# NetworkX's counterpart of each threaded algorithm over the sources `sample`.
NX_RUNS = {
    "betweenness": lambda G, w, sample: nx.betweenness_centrality(G, k=len(sample), weight=w, seed=3),
    "edge_betweenness": lambda G, w, sample: nx.edge_betweenness_centrality(G, k=len(sample), weight=w, seed=3),
    "closeness": lambda G, w, sample: [nx.closeness_centrality(G, u, distance=w) for u in sample],
    "harmonic": lambda G, w, sample: nx.harmonic_centrality(G, distance=w, sources=sample),
}
RX_HAS = {"betweenness", "edge_betweenness", "closeness"}


def thread_time(tool, algorithm, threads, weighted, n, m, repeat):
    env = dict(os.environ, TAMSEL_NUM_THREADS=str(threads), RAYON_NUM_THREADS=str(threads),
               PYTHONPATH=os.pathsep.join([HERE, *filter(None, [os.environ.get("PYTHONPATH")])]))
    args = [tool, algorithm, "1" if weighted else "0", str(n), str(m), str(repeat)]
    out = subprocess.run([sys.executable, "-c", THREAD_SCRIPT, *args], env=env,
                         check=True, capture_output=True, text=True).stdout
    return parse(out)


def threads_section(thread_counts, sample, large_n, large_sample, weightings=(False, True), repeat=3, n=2000,
                    algorithms=("betweenness", "edge_betweenness", "closeness", "harmonic")):
    print("\nby worker threads (subprocesses; NetworkX single-threaded on a source sample, scaled: ~;"
          " NX/core/T is the ratio per thread)")
    print(f"{'variant':28} {'graph':10} {'threads':>7} {head('NetworkX')} {head('rustworkx')} {head('_core')}"
          f" {'NX/core':>9} {'NX/core/T':>9} {'rx/core':>9} {'core speed-up':>14}")
    # (algorithm, weighted, n, m, NetworkX's sources, repeats, with rustworkx)
    runs = [(algorithm, weighted, n, 5 * n, sample, repeat, True)
            for algorithm in algorithms
            for weighted in weightings]
    # rustworkx runs one BFS per source: hours on one thread at this size.
    runs.append(("closeness", False, large_n, 5 * large_n, large_sample, 1, False))
    graphs = {}
    for algorithm, weighted, n, m, k, repeat, with_rx in runs:
        if (n, m) not in graphs:
            graphs[n, m] = add_weights(nx.gnm_random_graph(n, m, seed=1), seed=1)
        G = graphs[n, m]
        weight = "weight" if weighted else None
        picked = random.Random(3).sample(list(G), k)
        nxt = measure(lambda: NX_RUNS[algorithm](G, weight, picked)).scaled(n / k)
        base = None
        label = algorithm + (" weighted" if weighted else "")
        for t in thread_counts:
            core = thread_time("core", algorithm, t, weighted, n, m, repeat)
            base = base or core
            rxt = None
            if rx is not None and with_rx and not weighted and algorithm in RX_HAS:
                rxt = thread_time("rx", algorithm, t, False, n, m, repeat)
            rx_ratio = f"{rxt.min / core.min:9.2f}" if rxt is not None else f"{'-':>9}"
            print(f"{label:28} {'n=' + str(n):10} {t:7d} {cell(nxt, mark='~')} {cell(rxt)} {cell(core)}"
                  f" {nxt.min / core.min:9.1f} {nxt.min / core.min / t:9.1f} {rx_ratio} {base.min / core.min:14.2f}",
                  flush=True)


def dijkstra_limit(repeat, n=2000, m=10000):
    """The weighted searches of closeness and harmonic centrality against
    bare C++ on the same rows: the library's Dijkstra engine from every node
    with no Python around it, and a textbook Dijkstra (std::priority_queue,
    stale entries skipped) in the same program."""
    from bench_traversal import bare_program, bare_times

    program = bare_program()
    if program is None:
        print("\nbare Dijkstra kernels: no cmake, skipped")
        return
    G = add_weights(nx.gnm_random_graph(n, m, seed=1), seed=1)
    g = convert(G)
    times = bare_times(program, g, "dijkstra", [repeat])
    stats = thread_time("core", "closeness", 1, True, n, m, repeat)
    harmonic = thread_time("core", "harmonic", 1, True, n, m, repeat)
    print(f"\nDijkstra from every node, n={n} m={m}, one thread (seconds; {LEGEND})")
    print(f"  bare engine {cell(times['engine'], 7)}  textbook heap {cell(times['textbook'], 7)}"
          f"  closeness weighted {cell(stats, 7)}  harmonic weighted {cell(harmonic, 7)}")
    print(f"  closeness / bare engine {stats.min / times['engine'].min:.2f}; textbook / bare engine"
          f" {times['textbook'].min / times['engine'].min:.2f}", flush=True)


def scipy_loop(G):
    """NetworkX's own SciPy power iteration (`_pagerank_scipy`, default
    arguments) with its matrix set up once: run(k, tol) makes at most k
    iterations and returns the number made."""
    import numpy as np
    import scipy as sp

    N = len(G)
    A = nx.to_scipy_sparse_array(G, nodelist=list(G), weight="weight", dtype=float)
    S = A.sum(axis=1)
    S[S != 0] = 1.0 / S[S != 0]
    A = sp.sparse.dia_array((S.T, 0), shape=A.shape).tocsr() @ A
    p = np.repeat(1.0 / N, N)
    is_dangling = np.where(S == 0)[0]
    alpha = 0.85

    def run(k, tol):
        x = np.repeat(1.0 / N, N)
        for i in range(k):
            xlast = x
            x = alpha * (x @ A + sum(x[is_dangling]) * p) + (1 - alpha) * p
            if np.absolute(x - xlast).sum() < N * tol:
                return i + 1
        return k
    return run


def per_iteration(run, k, repeat):
    """Seconds per iteration: the difference of k and 2k forced iterations
    (tolerance 0 never converges), so the set-up cancels."""
    return (measure(lambda: run(2 * k), repeat).min - measure(lambda: run(k), repeat).min) / k


def pagerank_large(n, repeat):
    print(f"\npagerank on a directed gnm graph, n={n}, {2 * n} edges (conversion excluded)")
    G = nx.gnm_random_graph(n, 2 * n, seed=5, directed=True)
    conv = measure(lambda: convert(G))
    g = conv.result
    nx.pagerank(nx.path_graph(3))
    loop = scipy_loop(G)
    R = rx.networkx_converter(G) if rx else None
    print(f"build_graph {conv.min:.3f} s; the test is err < n * tol; {LEGEND}")
    print(f"{'tol':>8} {'iterations':>10} {head('NetworkX')} {head('rustworkx')} {head('_core')} {'NX/core':>8}"
          f" {'rx/core':>8}")
    # The default tolerance stops a large graph after a few iterations (after
    # one at 10^6 nodes: the error sum is below n * 1e-6 at once); 1e-10 makes
    # the iteration run.
    for tol in (1e-6, 1e-10):
        iterations = loop(100, tol)
        core = measure(lambda: g.pagerank(0.85, None, 100, tol, None, None, None), repeat)
        nxt = measure(lambda: nx.pagerank(G, tol=tol), 1)
        rxt = measure(lambda: rx.pagerank(R, tol=tol), repeat) if R is not None else None
        rx_ratio = f"{rxt.min / core.min:8.2f}" if rxt is not None else f"{'-':>8}"
        print(f"{tol:8.0e} {iterations:10d} {cell(nxt)} {cell(rxt)} {cell(core)} {nxt.min / core.min:8.1f} {rx_ratio}",
              flush=True)
    k = 10
    core_it = per_iteration(lambda i: g.pagerank(0.85, None, i, 0.0, None, None, None), k, repeat)
    scipy_it = per_iteration(lambda i: loop(i, 0.0), k, repeat)
    threads = os.environ.get("TAMSEL_NUM_THREADS", f"unset, {os.cpu_count()} processors")
    print(f"per iteration: SciPy loop {scipy_it * 1e3:.3f} ms, _core {core_it * 1e3:.3f} ms"
          f" (SciPy/core {scipy_it / core_it:.1f}; _core pool: TAMSEL_NUM_THREADS={threads})", flush=True)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true",
                   help="betweenness on 10^3 nodes, the rest up to 10^4, a smaller thread section")
    p.add_argument("--threads-only", action="store_true", help="only the section by worker threads")
    p.add_argument("--bare-only", action="store_true", help="only the bare C++ Dijkstra kernels")
    args = p.parse_args(argv)
    cores = os.cpu_count() or 1
    thread_counts = sorted({1, cores} if args.quick else {1, 2, 4, 8, cores})

    def by_threads():
        threads_section(thread_counts, 10 if args.quick else 400, 2000 if args.quick else 10**5,
                        10, (False,) if args.quick else (False, True), 2 if args.quick else 3,
                        1000 if args.quick else 2000,
                        ("betweenness", "closeness") if args.quick else ("betweenness", "edge_betweenness", "closeness",
                                                                          "harmonic"))

    if args.threads_only:
        by_threads()
        return 0
    if args.bare_only:
        dijkstra_limit(3)
        return 0
    sizes = [10**3, 10**4] if args.quick else [10**3, 10**4, 10**5]
    repeat = 2 if args.quick else 3
    graphs = list(make_graphs(sizes))
    print(f"_core pool: TAMSEL_NUM_THREADS={os.environ.get('TAMSEL_NUM_THREADS', 'unset')}, "
          f"{os.cpu_count()} logical processors; peers use their own defaults outside the thread section")
    conversions(graphs, repeat)
    if args.quick:
        samples = {10**3: (10, 10**3)}
    else:
        samples = {10**3: (10**3, 10**3), 10**4: (100, 300), 10**5: (10, 50)}
    brandes_graphs = graphs[:2] if args.quick else graphs
    brandes("betweenness", brandes_graphs, samples, repeat)
    brandes("edge_betweenness", brandes_graphs, samples, repeat)
    nx_samples = {10**3: 10 if args.quick else 100, 10**4: 20, 10**5: 5}
    closeness_harmonic(graphs[:2] if args.quick else graphs[:4], nx_samples, repeat)
    pagerank(graphs, repeat)
    by_threads()
    if args.quick:
        dijkstra_limit(1, 1000, 5000)
    else:
        dijkstra_limit(repeat)
    pagerank_large(2 * 10**4 if args.quick else 10**6, repeat)
    return 0


if __name__ == "__main__":
    sys.exit(main())
