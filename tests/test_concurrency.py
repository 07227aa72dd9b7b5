"""Several Python threads using one graph at once: every registered method
(the lock released around the computations, many of them on the worker
pool) gives the answer of a sequential call, while other threads run other
methods on the same graph; `load_exact_pred` racing readers and other
loaders of the same graph; the unit-weight column of a native graph made
while several threads ask for it.
"""

import math
import sys
import threading
import time

import pytest

from tamsel import _core
from calls import ENTRIES, Fixture, canonical, registered, target, valid_args

REGISTERED = registered()
LIVE = [e for e in ENTRIES if e.qualname in REGISTERED]
THREADS = 4


@pytest.fixture(autouse=True)
def frequent_switches():
    """Hand the interpreter lock around often, so that threads interleave."""
    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-5)
    yield
    sys.setswitchinterval(old)


def run_threads(bodies):
    """Runs each body on its own thread, all released at once; re-raises
    the first failure."""
    barrier = threading.Barrier(len(bodies))
    failures = []

    def run(body):
        barrier.wait()
        try:
            body()
        except BaseException as e:  # noqa: BLE001 - reported below
            failures.append(e)

    threads = [threading.Thread(target=run, args=(b,)) for b in bodies]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        raise failures[0]


def heavy(g):
    """Calls that keep the lock released for a while, where present."""
    n = len(g)
    calls = {
        "bfs_stats(all)": lambda: g.bfs_stats(None, False),
        "bfs_stats(reverse)": lambda: g.bfs_stats(None, True),
        "bfs_many(all)": lambda: g.bfs_many(list(range(n)), math.inf),
        "dijkstra_many(all)": lambda: g.dijkstra_many(list(range(n)), "weight", None),
        "dijkstra_stats(all)": lambda: g.dijkstra_stats("weight", None),
        "dijkstra_tree_many(all)": lambda: g.dijkstra_tree_many(list(range(n)), "weight", None),
        "betweenness(all)": lambda: g.betweenness(None, False, None),
        "betweenness(weighted)": lambda: g.betweenness("weight", True, None),
        "edge_betweenness(all)": lambda: g.edge_betweenness(None, None),
        "edge_betweenness(weighted)": lambda: g.edge_betweenness("weight", None),
        "closeness(all)": lambda: g.closeness(None, True, None),
        "harmonic(all)": lambda: g.harmonic(list(range(n)), [True] * n, None),
        "harmonic(weighted)": lambda: g.harmonic(list(range(n)), [i % 2 == 0 for i in range(n)], "weight"),
        "pagerank": lambda: g.pagerank(0.85, None, 200, 1e-10, None, "weight", None),
        "bfs_tree_many(all)": lambda: g.bfs_tree_many(list(range(n)), math.inf),
        "dfs_forward(all)": lambda: g.dfs_forward(None, n),
        "core_number": lambda: g.core_number(),
        "greedy_color": lambda: g.greedy_color(),
        "label_propagation": lambda: g.label_propagation(list(range(n))),
        "kruskal(max)": lambda: g.kruskal("weight", True),
        "triangle_counts": lambda: g.triangle_counts(None, False),
        "triangle_counts(successors)": lambda: g.triangle_counts(list(range(n)) * 2, True),
        "katz": lambda: g.katz(list(range(n)), 0.01, 1.0, "weight", 500, 1e-12, False),
    }
    if g.has_exact_pred():  # a directed converted graph walks G._pred's order backwards
        calls["closeness(weighted)"] = lambda: g.closeness("weight", True, None)
    return {k: v for k, v in calls.items() if hasattr(g, k.partition("(")[0])}


def test_threads_running_different_methods_agree_with_sequential_calls():
    f = Fixture("big")
    calls = [(e.qualname, lambda fn=target(e, f), args=valid_args(e, f): fn(*args)) for e in LIVE]
    calls += list(heavy(f.g).items())
    for _, call in calls:
        call()  # load_exact_pred fills its cache once, which __reduce__ then shows
    expected = {name: canonical(call()) for name, call in calls}

    def body(k):
        def run():
            order = calls[k:] + calls[:k]  # each thread starts elsewhere in the list
            for _ in range(2):
                for name, call in order:
                    assert canonical(call()) == expected[name], f"{name} differs on a thread"
        return run

    run_threads([body(k * len(calls) // THREADS) for k in range(THREADS)])


def test_one_method_on_many_threads():
    f = Fixture("big")
    for name, call in heavy(f.g).items():
        expected = canonical(call())

        def run(call=call, expected=expected, name=name):
            for _ in range(3):
                assert canonical(call()) == expected, f"{name} differs on a thread"
        run_threads([run] * THREADS)


class SlowPred(dict):
    """G._pred read through Python code that yields the interpreter lock,
    so that other threads run while `load_exact_pred` walks it."""

    def __getitem__(self, key):
        time.sleep(0)
        return dict.__getitem__(self, key)


def exact_readers(g):
    """Calls whose answer depends on the exact predecessor order, where
    present: each raises NotImplementedError until the order is loaded."""
    calls = {
        "bfs_tree": lambda: g.bfs_tree(0, math.inf, reverse=True),
        "bfs_edges": lambda: g.bfs_edges(0, len(g), reverse=True),
        "dijkstra_tree": lambda: g.dijkstra_tree(0, "weight", None, None, True),
        "bidirectional_bfs": lambda: g.bidirectional_bfs(0, 5),
    }
    return {k: v for k, v in calls.items() if hasattr(g, k)}


def test_load_exact_pred_racing_readers_and_loaders():
    f = Fixture("big")
    attrs = [("weight", 1)]
    loaded = _core.build_graph(f.nodes, f.index, f.G._adj, True, attrs)
    loaded.load_exact_pred(f.nodes, f.index, f.G._pred, attrs)
    after = {name: canonical(call()) for name, call in exact_readers(loaded).items()}
    unaffected = {name: canonical(call()) for name, call in heavy(loaded).items()}
    final_bytes = loaded.__reduce__()[1][0]

    g = _core.build_graph(f.nodes, f.index, f.G._adj, True, attrs)
    before_bytes = g.__reduce__()[1][0]
    assert not g.has_exact_pred()
    readers_on = exact_readers(g)
    others_on = heavy(g)
    done = threading.Event()

    def loader():
        try:
            assert g.load_exact_pred(f.nodes, f.index, SlowPred(f.G._pred), attrs) is None
        finally:
            done.set()

    def reader():
        seen_loaded = False
        while True:
            finished = done.is_set()
            has = g.has_exact_pred()
            assert has or not seen_loaded, "the exact order disappeared"
            seen_loaded = seen_loaded or has
            data = g.__reduce__()[1][0]
            assert data in (before_bytes, final_bytes)
            copy = _core._core_graph_from_bytes(data) if hasattr(_core, "_core_graph_from_bytes") else None
            if copy is not None:
                assert copy.has_exact_pred() == (data == final_bytes)
            for name, call in readers_on.items():
                try:
                    got = canonical(call())
                except NotImplementedError as e:
                    assert not has and str(e) == "exact predecessor order not loaded"
                else:
                    assert got == after[name], f"{name} differs while loading"
            for name, call in others_on.items():
                assert canonical(call()) == unaffected[name], f"{name} differs while loading"
            if finished:
                break

    run_threads([loader, loader, reader, reader])
    assert g.has_exact_pred()
    assert g.__reduce__()[1][0] == final_bytes


def test_unit_weight_column_made_once_under_many_threads():
    f = Fixture("big")
    edges = [(u, v) for u, v in f.G.edges()]

    def native():
        g, _, _ = _core.build_native(edges, f.nodes, True, "weight")
        return g

    def unit_calls(g):
        # "absent" names no column: a native graph weighs every edge 1.0.
        calls = {
            "dijkstra_lengths": lambda: g.dijkstra_lengths(0, "absent", None),
            "dijkstra_many": lambda: g.dijkstra_many(list(range(0, len(g), 7)), "absent", None),
            "dijkstra_tree_many": lambda: g.dijkstra_tree_many(list(range(0, len(g), 7)), "absent", None),
            "dijkstra_stats": lambda: g.dijkstra_stats("absent", None),
            "betweenness": lambda: g.betweenness("absent", False, None),
            "edge_betweenness": lambda: g.edge_betweenness("absent", None),
            "closeness": lambda: g.closeness("absent", True, None),
            "harmonic": lambda: g.harmonic(list(range(len(g))), [True] * len(g), "absent"),
            "pagerank": lambda: g.pagerank(0.85, None, 100, 1e-8, None, "absent", None),
        }
        return {k: v for k, v in calls.items() if hasattr(g, k)}

    expected = {name: canonical(call()) for name, call in unit_calls(native()).items()}
    for _ in range(3):
        g = native()
        calls = list(unit_calls(g).items())

        def body(k):
            def run():
                for name, call in calls[k:] + calls[:k]:
                    assert canonical(call()) == expected[name], f"{name} differs on a thread"
            return run
        run_threads([body(k % max(len(calls), 1)) for k in range(THREADS)])
