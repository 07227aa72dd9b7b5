"""Single-source and point-to-point searches keep their node arrays per
thread and clear only what they touched: a search must answer as on a fresh
thread whatever ran on its thread before (other methods, graphs larger and
smaller, searches that ended on a contradiction), and with several threads
searching one graph at once.
"""

import math
import random
import threading

import networkx as nx

from calls import canonical
from corpus import convert_exact, small_corpus, with_weights


def queries(g):
    """(label, call) for the short searches of g, from a few sources and
    pairs, with small and unbounded limits."""
    n = len(g)
    if n == 0:
        return []
    rng = random.Random(n)
    pairs = [(0, n - 1), (n // 2, 0)] + [(rng.randrange(n), rng.randrange(n)) for _ in range(2)]
    out = []
    for s, t in pairs:
        for cut in (1.5, math.inf):
            out += [
                (f"bfs_lengths {s} {cut}", lambda s=s, c=cut: g.bfs_lengths(s, c)),
                (f"bfs_tree {s} {cut}", lambda s=s, c=cut: g.bfs_tree(s, c)),
                (f"dijkstra_lengths {s} {cut}", lambda s=s, c=cut: g.dijkstra_lengths(s, "weight", c)),
                (f"dijkstra_tree {s} {t} {cut}", lambda s=s, t=t, c=cut: g.dijkstra_tree(s, "weight", c, t)),
                (f"dijkstra_path {s} {t} {cut}", lambda s=s, t=t, c=cut: g.dijkstra_path(s, t, "weight", c)),
            ]
        for depth in (2, n):
            out += [
                (f"bfs_edges {s} {depth}", lambda s=s, d=depth: g.bfs_edges(s, d)),
                (f"dfs_forward {s} {depth}", lambda s=s, d=depth: g.dfs_forward([s, t], d)),
            ]
        out += [
            (f"dijkstra_tree {s}", lambda s=s: g.dijkstra_tree(s, None, None, None, True)),
            (f"reachable {s}", lambda s=s: g.reachable(s)),
            (f"bidirectional_bfs {s} {t}", lambda s=s, t=t: g.bidirectional_bfs(s, t)),
            (f"all_shortest_paths {s} {t}", lambda s=s, t=t: g.all_shortest_paths(s, t, None)),
            (f"all_shortest_paths {s} {t} w", lambda s=s, t=t: g.all_shortest_paths(s, t, "weight", True)),
        ]
        if s != t:
            out += [
                (f"bidirectional_dijkstra {s} {t}", lambda s=s, t=t: g.bidirectional_dijkstra(s, t, "weight")),
                (f"bidirectional_dijkstra {s} {t} 1", lambda s=s, t=t: g.bidirectional_dijkstra(s, t, None)),
            ]
    return out


def answer(call):
    try:
        return canonical(call())
    except ValueError as e:  # a contradiction (negative weights)
        return ("ValueError", str(e))


def on_fresh_thread(call):
    """The answer of `call` on a thread of its own, the first search there."""
    box = []
    t = threading.Thread(target=lambda: box.append(answer(call)))
    t.start()
    t.join()
    return box[0]


def graphs():
    """A larger graph first and last, the corpus (with weights of several
    kinds, negative ones included) between."""
    big = with_weights(nx.gnm_random_graph(3000, 9000, seed=5), "mixed", seed=1)
    out = [("big", big)]
    kinds = ["int", "neg", "none", "tiefloat"]
    for i, (name, G) in enumerate(small_corpus()):
        kind = "int" if G.is_multigraph() else kinds[i % len(kinds)]  # None weights: not on parallel edges
        out.append((name, with_weights(G, kind, seed=i)))
    out.append(("dibig", with_weights(nx.gnm_random_graph(2000, 8000, seed=6, directed=True), "neg", seed=2)))
    out.append(("big again", big))
    return out


def test_reuse_across_calls_and_graph_sizes():
    cases = []
    for name, G in graphs():
        g, _, _ = convert_exact(G)
        for label, call in queries(g):
            cases.append((f"{name}: {label}", call, on_fresh_thread(call)))
    # All on this thread, one after another: each search follows others
    # over graphs of every size.
    for label, call, expected in cases:
        assert answer(call) == expected, label


def test_threads_on_one_graph():
    G = with_weights(nx.gnm_random_graph(2000, 7000, seed=7, directed=True), "tiefloat", seed=3)
    g, _, _ = convert_exact(G)
    cases = [(label, call, on_fresh_thread(call)) for label, call in queries(g)]
    failures = []

    def body(seed):
        order = list(cases) * 3
        random.Random(seed).shuffle(order)
        for label, call, expected in order:
            if answer(call) != expected:
                failures.append(label)

    threads = [threading.Thread(target=body, args=(seed,)) for seed in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
