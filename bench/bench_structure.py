"""Core numbers, bipartiteness, greedy colouring, label propagation and Kruskal: NetworkX against rustworkx,
python-igraph and tamsel._core.

Graphs are seeded sparse Erdos-Renyi (gnm, 5 edges per node) and Barabasi-Albert (3 edges per new node) graphs
at 10^5 and 10^6 nodes (10^4 only with --quick), with uniform random float weights. Every time is the best of a
few runs in seconds (NetworkX one run), beside how far the median run lies above it; ratios are peer time /
_core time of the best runs (higher means _core is faster).
Conversion is timed on its own and excluded, and so is the visiting order of label propagation (NetworkX's
colour groups, which a Python layer builds from greedy_color). The peers run the same algorithm where they have
it: rustworkx core_number, is_bipartite, graph_greedy_color (largest first) and minimum_spanning_edges (its
weight_fn is a Python callable per edge, as a NetworkX user would pass it), igraph coreness and is_bipartite.
The bipartite graphs are the same graphs: the test stops at its first odd cycle, so every tool finds one
quickly; the BA tree row (one edge per new node) is bipartite and walks the whole graph.
"""

import argparse
import os

import networkx as nx

from bench_centrality import Table, add_weights, convert, ig, rx
from timing import measure


def make_graphs(sizes):
    for n in sizes:
        yield f"ER n={n}", add_weights(nx.gnm_random_graph(n, 5 * n, seed=n), seed=1)
        yield f"BA n={n}", add_weights(nx.barabasi_albert_graph(n, 3, seed=n), seed=2)
        yield f"tree n={n}", add_weights(nx.barabasi_albert_graph(n, 1, seed=n), seed=3)


def visit_order(G, index):
    coloring = {}
    for node, color in nx.greedy_color(G).items():
        coloring.setdefault(color, set()).add(node)
    return [index[v] for nodes in coloring.values() for v in nodes]


def run(graphs, repeat):
    table = Table("structure (conversion and the label propagation order excluded)")
    for name, G in graphs:
        conv = measure(lambda: convert(G))
        g = conv.result
        index = {v: i for i, v in enumerate(G)}
        R = rx.networkx_converter(G, keep_attributes=True) if rx else None
        I = ig.Graph.from_networkx(G) if ig else None
        print(f"{name}: {len(G)} nodes, {G.number_of_edges()} edges, build_graph {conv.min:.3f} s", flush=True)
        order = visit_order(G, index)
        weight_fn = lambda e: e["weight"]  # noqa: E731
        # (row, NetworkX, rustworkx, igraph, _core); None where a peer lacks the algorithm.
        rows = [
            ("core_number", lambda: nx.core_number(G), R and (lambda: rx.core_number(R)),
             I and (lambda: I.coreness()), g.core_number),
            ("is_bipartite", lambda: nx.is_bipartite(G), R and (lambda: rx.is_bipartite(R)),
             I and (lambda: I.is_bipartite()), g.is_bipartite),
            ("greedy_color", lambda: nx.greedy_color(G, "largest_first"), R and (lambda: rx.graph_greedy_color(R)),
             None, g.greedy_color),
            ("label_propagation", lambda: list(nx.community.label_propagation_communities(G)), None, None,
             lambda: g.label_propagation(order)),
            ("kruskal", lambda: list(nx.minimum_spanning_edges(G, "kruskal", "__absent__", data=False)),
             R and (lambda: list(rx.minimum_spanning_edges(R))), None, lambda: g.kruskal(None, False)),
            ("kruskal weighted", lambda: list(nx.minimum_spanning_edges(G, "kruskal", "weight", data=False)),
             R and (lambda: list(rx.minimum_spanning_edges(R, weight_fn=weight_fn))), None,
             lambda: g.kruskal("weight", False)),
            ("kruskal max weighted", lambda: list(nx.maximum_spanning_edges(G, "kruskal", "weight", data=False)),
             None, None, lambda: g.kruskal("weight", True)),
        ]
        for label, nx_call, rx_call, ig_call, core_call in rows:
            peers = {}
            if rx_call:
                peers["rustworkx"] = measure(rx_call, repeat)
            if ig_call:
                peers["igraph"] = measure(ig_call, repeat)
            table.row(label, name, measure(nx_call), peers, measure(core_call, repeat))


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="graphs of 10^4 nodes only")
    args = p.parse_args(argv)
    sizes = [10**4] if args.quick else [10**5, 10**6]
    print(f"_core runs these on the calling thread; {os.cpu_count()} logical processors")
    run(make_graphs(sizes), 2 if args.quick else 3)


if __name__ == "__main__":
    main()
