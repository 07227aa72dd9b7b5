"""Conversion cost: build_graph against a bare Python walk of G._adj.

The bare walk is the least any Python-level converter must do:
    for u, nbrs in G._adj.items():
        for v, d in nbrs.items():
            d.get("weight", 1)
Prints seconds for both (the best run, and how far the median run lies above
it) and the ratio native / walk of the best runs (lower is better).
"""

import argparse
import random
import sys

import networkx as nx

from tamsel import _core
from timing import LEGEND, cell, head, measure


def bare_walk(G):
    for u, nbrs in G._adj.items():
        for v, d in nbrs.items():
            d.get("weight", 1)


def convert(G):
    nodes = list(G)
    index = {u: i for i, u in enumerate(nodes)}
    return _core.build_graph(nodes, index, G._adj, G.is_directed(), [("weight", 1)], G.is_multigraph())



def graphs(n, m, seed=1):
    rng = random.Random(seed)
    ints = nx.gnm_random_graph(n, m, seed=seed)
    for _, _, d in ints.edges(data=True):
        d["weight"] = rng.random()
    yield "int nodes 0..n-1, float weights", ints
    strs = nx.relabel_nodes(ints, {i: f"node{i}" for i in ints})
    yield "str nodes, float weights", strs
    di = nx.DiGraph(ints)
    yield "directed, int nodes", di


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="10^4 nodes, 10^5 slots")
    args = p.parse_args(argv)
    n, m = (10**4, 5 * 10**4) if args.quick else (10**5, 5 * 10**5)
    repeat = 3
    print(f"build_graph vs bare Python walk of G._adj (n={n}, undirected edges={m})")
    print(LEGEND)
    print(f"{'graph':36} {head('walk s')} {head('native s')} {'native/walk':>12}")
    for name, G in graphs(n, m):
        walk = measure(lambda: bare_walk(G), repeat)
        native = measure(lambda: convert(G), repeat)
        print(f"{name:36} {cell(walk)} {cell(native)} {native.min / walk.min:12.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
