"""The worker pool seen from Python: made by the first parallel call (not at
import), sized from TAMSEL_NUM_THREADS, results independent of its size,
safe under several Python threads at once and in a child after os.fork().
The pool's own checks (scratch per piece, failures carried to the caller
after every piece has ended) are tests/cpp/test_pool.cpp."""

import math
import multiprocessing
import os
import threading
import time

import networkx as nx
import pytest

from corpus import convert, run_with_threads, with_weights


THREAD_COUNT_SCRIPT = """
import os
import networkx as nx
from corpus import convert

def threads():
    return len(os.listdir("/proc/self/task"))

base = threads()
g, _, _ = convert(nx.path_graph(5))
g.dijkstra_lengths(0); g.bfs_lengths(0, 2.0)
before = threads()
g.bfs_many([], 1.0)          # the first parallel loop makes the pool, even when empty
after = threads()
g.dijkstra_many([0, 1, 2, 3]); g.dijkstra_stats("weight"); g.bfs_many([0, 1], 1.0)
print(base, before, after, threads())
"""


@pytest.mark.skipif(not os.path.isdir("/proc/self/task"), reason="needs /proc")
@pytest.mark.parametrize("setting,workers", [
    ("3", 2), ("1", 0), ("0", os.cpu_count() - 1), ("-2", os.cpu_count() - 1),
    ("abc", os.cpu_count() - 1), ("", os.cpu_count() - 1), (None, os.cpu_count() - 1),
])
def test_pool_made_by_first_parallel_call(setting, workers):
    # The caller takes part in its own loops, so a pool of T has T-1 workers.
    base, before, after, end = map(int, run_with_threads(THREAD_COUNT_SCRIPT, setting).split())
    assert base == before
    assert after == before + workers
    assert end == after


DETERMINISM_SCRIPT = """
import math
import networkx as nx
from corpus import convert, with_weights

graphs = [
    with_weights(nx.gnm_random_graph(300, 900, seed=1), "float", seed=1),
    with_weights(nx.gnm_random_graph(280, 700, seed=2, directed=True), "neg", seed=2),
    with_weights(nx.gnm_random_graph(200, 500, seed=3, directed=True), "none", seed=3),
]
for G in graphs:
    g, nodes, index = convert(G)
    n = len(G)
    sources = list(range(n)) + [5, 5, 0]
    singles = {}
    for s in set(sources):
        try:
            singles[s] = g.dijkstra_lengths(s, "weight")
        except ValueError:
            singles[s] = None
    many = g.dijkstra_many(sources, "weight")
    assert many == [singles[s] for s in sources]
    entries, total = g.dijkstra_stats("weight", sources)
    expected, ok = 0.0, True
    for s, e in zip(sources, entries):
        r = singles[s]
        assert e == (None if r is None else (len(r[0]), max(r[1])))
        if r is None:
            ok = False
        elif ok:
            for x in r[1]:
                expected = expected + x
    assert total == (expected if ok else None)
    print([None if r is None else (r[0], [x.hex() for x in r[1]]) for r in many])
    print(entries, None if total is None else total.hex())
    print(g.dijkstra_many(sources[:50], None, 2.5))
    bfs = g.bfs_many(sources, math.inf)
    assert bfs == [g.bfs_lengths(s, math.inf) for s in sources]
    print(bfs, g.bfs_many(sources, 1.5))
"""


def test_results_do_not_depend_on_pool_size():
    one = run_with_threads(DETERMINISM_SCRIPT, "1")
    four = run_with_threads(DETERMINISM_SCRIPT, "4")
    assert one and one == four


def test_python_threads_running_loops_at_once():
    G = with_weights(nx.gnm_random_graph(400, 1500, seed=9, directed=True), "float", seed=9)
    g, _, _ = convert(G)
    sources = list(range(len(G)))
    expected = (g.dijkstra_many(sources, "weight"), g.bfs_many(sources, math.inf), g.dijkstra_stats("weight"))
    failures = []

    def work(k):
        try:
            for rep in range(4):
                got = (g.dijkstra_many(sources, "weight"), g.bfs_many(sources, math.inf),
                       g.dijkstra_stats("weight"))
                if got != expected:
                    failures.append((k, rep))
        except BaseException as e:  # an internal failure derives from BaseException
            failures.append((k, repr(e)))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    assert not any(t.is_alive() for t in threads), "a thread did not finish"
    assert failures == []


FORK_GRAPH = with_weights(nx.gnm_random_graph(300, 1000, seed=4), "int", seed=4)


def forked_work(s):
    g, _, _ = convert(FORK_GRAPH)
    return g.dijkstra_many([s, s + 1, s + 2], "weight"), g.bfs_many(list(range(50)), 3.0)


def pool_size():
    setting = os.environ.get("TAMSEL_NUM_THREADS", "")
    return int(setting) if setting.isdigit() and int(setting) > 0 else os.cpu_count()


@pytest.mark.skipif(not hasattr(os, "fork"), reason="needs fork")
def test_child_after_fork_runs_parallel_loops():
    expected = [forked_work(s) for s in range(4)]  # the parent's pool is running now
    pid = os.fork()
    if pid == 0:
        code = 1
        try:
            code = 0 if [forked_work(s) for s in range(4)] == expected else 2
            # A fresh pool in the child: the forking thread plus size-1 workers.
            if os.path.isdir("/proc/self/task") and len(os.listdir("/proc/self/task")) != pool_size():
                code = 3
        finally:
            os._exit(code)
    deadline = time.monotonic() + 60
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        if time.monotonic() > deadline:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            pytest.fail("the forked child hung in a parallel loop")
        time.sleep(0.02)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0

    with multiprocessing.get_context("fork").Pool(2) as workers:
        assert workers.map_async(forked_work, range(4)).get(timeout=60) == expected

