"""CoreGraph.bfs_stats over every source of a sparse random graph, against
NetworkX's per-source BFS (a few sources timed, extrapolated to all) and
rustworkx's all-sources BFS (distance_matrix, on a smaller graph since it
fills a dense n x n matrix).

How traversals are counted:
  * 64-wide slot scans: bfs_stats runs 64 searches per chunk and every slot it
    scans advances all of them at once, so one scan counts as 64 traversals.
    The scans are counted exactly for a few sampled chunks (from scipy BFS
    distances: a node's row is scanned once per distinct level at which some
    search of the chunk first reaches it) and scaled to all chunks.
  * per-search slot traversals: the slots that separate BFS runs would scan,
    i.e. for every source the slots of all nodes it reaches (exact).
Rates "per core" divide by the number of pool threads.

Usage: python bench/bench_bfs_stats.py [--quick] [--threads T]
"""

import argparse
import os
import sys


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="smaller graphs, fewer samples")
    p.add_argument("--threads", type=int, default=int(os.environ.get("TAMSEL_NUM_THREADS", "2")),
                   help="pool threads for tamsel and rustworkx (default 2)")
    return p.parse_args()


ARGS = parse_args()
# Both pools read their size from the environment when first used.
os.environ["TAMSEL_NUM_THREADS"] = str(ARGS.threads)
os.environ["RAYON_NUM_THREADS"] = str(ARGS.threads)

import networkx as nx  # noqa: E402
import numpy as np  # noqa: E402
from scipy.sparse.csgraph import shortest_path  # noqa: E402

from tamsel import _core  # noqa: E402
from timing import measure  # noqa: E402

try:
    import rustworkx as rx  # noqa: E402
except ImportError:
    rx = None


def convert(G):
    nodes = list(G)
    index = {v: i for i, v in enumerate(nodes)}
    return _core.build_graph(nodes, index, G._adj, G.is_directed(), [], False), nodes


def sampled_scans(A, chunks, stats):
    """Exact slot scans of the given source chunks; checks the chunks' stats
    against scipy's BFS distances on the way."""
    deg = np.diff(A.indptr)
    scans = 0
    for first, chunk in chunks:
        D = shortest_path(A, method="D", unweighted=True, indices=chunk)
        finite = np.isfinite(D)
        for j, row in enumerate(D):
            r = row[finite[j]]
            assert stats[first + j] == (len(r), int(r.sum()), int(r.max())), "bfs_stats differs from scipy"
        S = np.sort(D, axis=0)
        distinct = np.isfinite(S[0]).astype(np.int64)
        with np.errstate(invalid="ignore"):  # inf - inf between unreached entries
            distinct += ((np.diff(S, axis=0) != 0) & np.isfinite(S[1:])).sum(axis=0)
        scans += int((distinct * deg).sum())
    return scans


def long_path_section():
    """Searches of one node per level: a path from one end, and a chain with
    two sources, where bfs_stats should cost what the searches scan."""
    n = 2 * 10**4 if ARGS.quick else 10**5
    chain_n = 3 * 10**5 if ARGS.quick else 3 * 10**6
    P = nx.path_graph(n)
    g, _ = convert(P)
    repeat = 3 if ARGS.quick else 7
    timing = measure(lambda: g.bfs_stats([0]), repeat)
    t_g, got = timing.min, timing.result
    timing = measure(lambda: nx.single_source_shortest_path_length(P, 0), repeat)
    t_nx, lengths = timing.min, timing.result
    assert got == [(len(lengths), sum(lengths.values()), max(lengths.values()))], "bfs_stats differs from networkx"
    print(f"path of {n} nodes, bfs_stats([0]): {t_g * 1e3:.1f} ms; networkx single_source_shortest_path_length"
          f" from 0: {t_nx * 1e3:.1f} ms -> ratio {t_nx / t_g:.1f}x (minimum of {repeat})")

    ends = np.arange(chain_n - 1, dtype=np.int64)
    c = _core.build_native_arrays(ends.tobytes(), (ends + 1).tobytes(), None, chain_n, False, "weight")
    half = chain_n // 2
    timing = measure(lambda: c.bfs_stats([0, half]), repeat)
    t_c, got = timing.min, timing.result
    far = chain_n - 1 - half
    expected = [(chain_n, chain_n * (chain_n - 1) // 2, chain_n - 1),
                (chain_n, half * (half + 1) // 2 + far * (far + 1) // 2, max(half, far))]
    assert got == expected, "bfs_stats wrong on the chain"
    t_nx_c = t_nx / n * chain_n * 2  # networkx's per-node rate on the path above
    print(f"chain of {chain_n} nodes, bfs_stats([0, {half}]): {t_c:.3f} s; networkx, two searches at its rate"
          f" on the path above: {t_nx_c:.1f} s (extrapolated) -> ratio {t_nx_c / t_c:.1f}x")


def main():
    T = ARGS.threads
    n = 2 * 10**4 if ARGS.quick else 10**5
    rx_n = 2500 if ARGS.quick else 5000  # rustworkx fills a dense n x n matrix
    nx_samples = 3 if ARGS.quick else 8
    chunk_samples = 1 if ARGS.quick else 3

    G = nx.gnm_random_graph(n, 2 * n, seed=1)
    timing = measure(lambda: convert(G))
    t_conv, (g, nodes) = timing.min, timing.result
    slots = 2 * G.number_of_edges()
    print(f"graph: nx.gnm_random_graph({n}, {2 * n}, seed=1): {slots} slots; pool threads {T}")
    print(f"  build_graph: {t_conv:.3f} s (once per graph, not included below)")

    timing = measure(g.bfs_stats)
    t_all, stats = timing.min, timing.result
    chunks = (n + 63) // 64
    picks = sorted({round(i * (chunks - 2) / max(chunk_samples - 1, 1)) for i in range(chunk_samples)})
    A = nx.to_scipy_sparse_array(G, nodelist=nodes, format="csr")
    scans = sampled_scans(A, [(64 * c, list(range(64 * c, 64 * c + 64))) for c in picks], stats)
    scans_all = scans / len(picks) * chunks
    comp_slots = {}
    for comp in nx.connected_components(G):
        total = sum(G.degree(v) for v in comp)
        for v in comp:
            comp_slots[v] = total
    per_search = sum(comp_slots[v] for v in nodes)
    print(f"tamsel bfs_stats(), all {n} sources: {t_all:.3f} s")
    print(f"  64-wide slot scans: {scans_all:.3e} (sampled {len(picks)} of {chunks} chunks)"
          f" -> {64 * scans_all / t_all / T:.3e} traversals/s per core")
    print(f"  per-search slot traversals: {per_search:.3e} -> {per_search / t_all / T:.3e} /s per core")

    sample = nodes[:: max(1, n // nx_samples)][:nx_samples]
    t_nx = measure(lambda: [nx.single_source_shortest_path_length(G, s) for s in sample]).min
    t_nx_all = t_nx / len(sample) * n
    print(f"networkx single_source_shortest_path_length: {t_nx / len(sample) * 1e3:.1f} ms per source"
          f" -> {t_nx_all:.0f} s for all sources (1 thread)")
    print(f"  ratio networkx / tamsel: {t_nx_all / t_all:.0f}x wall, {t_nx_all / (t_all * T):.0f}x per core")

    long_path_section()

    if rx is None:
        print("rustworkx: not installed, skipped")
        return
    H = nx.gnm_random_graph(rx_n, 2 * rx_n, seed=2)
    h, hnodes = convert(H)
    R = rx.PyGraph()
    R.add_nodes_from(range(rx_n))
    R.add_edges_from_no_data(list(H.edges()))
    timing = measure(lambda: rx.distance_matrix(R))  # unreached pairs hold 0.0
    t_rx, dist = timing.min, timing.result
    timing = measure(h.bfs_stats)
    t_h, hstats = timing.min, timing.result
    want = [(int(np.count_nonzero(row)) + 1, int(row.sum()), int(row.max())) for row in dist]
    assert hstats == want, "bfs_stats differs from rustworkx"
    print(f"rustworkx distance_matrix on nx.gnm_random_graph({rx_n}, {2 * rx_n}, seed=2), all sources,"
          f" {T} threads: {t_rx:.3f} s; tamsel bfs_stats(): {t_h:.3f} s -> ratio {t_rx / t_h:.1f}x")

if __name__ == "__main__":
    sys.exit(main())
