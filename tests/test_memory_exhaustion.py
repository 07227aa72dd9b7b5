"""An allocation that the address space cannot hold ends the process with
"memory allocation of N bytes failed" naming the size asked for. Each case
runs in a child whose address space is capped just above what it uses once
the graph is built (an edgeless graph of 10^7 nodes, so the sizes of the
first graph-sized buffer are known exactly); no vector in the sources
bypasses the allocator that reports.

Under any cap, on the calling thread, on a fresh Python thread and on the
pool's workers, a call ends in a result, the interpreter's MemoryError (or
the call's own error) or that report: never in the C library's exit for
thread-local data (status 127), std::terminate or a signal other than the
report's abort."""

import json
import os
import pathlib
import re
import signal
import subprocess
import sys

import pytest

CHILD = """
import resource, sys
from tamsel import _core
g = _core.build_native_arrays(b"", b"", None, 10**7, False, "weight")
call = {"degrees": g.degrees, "bfs_stats": g.bfs_stats}[sys.argv[1]]
with open("/proc/self/statm") as f:
    limit = int(f.read().split()[0]) * resource.getpagesize() + (16 << 20)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
call()
"""

capped = pytest.mark.skipif(
    "libasan" in os.environ.get("LD_PRELOAD", "") or not os.path.exists("/proc/self/statm"),
    reason="the address sanitizer reserves its shadow memory beyond any cap")


@capped
@pytest.mark.parametrize("method, size", [
    ("degrees", 8 * 10**7),     # one u64 per node
    ("bfs_stats", 4 * 10**7),   # all sources: one u32 per node
])
def test_reports_the_size(method, size):
    r = subprocess.run([sys.executable, "-c", CHILD, method], capture_output=True, text=True, timeout=120)
    assert r.returncode == -signal.SIGABRT, (r.returncode, r.stderr)
    assert r.stderr.splitlines()[-1] == f"memory allocation of {size} bytes failed", r.stderr


def test_buffers_use_the_reporting_allocator():
    # A std::vector's failed allocation is a bare std::bad_alloc, whose size
    # is lost: every vector in the extension is a Vec (support/alloc.h).
    src = pathlib.Path(__file__).resolve().parent.parent / "src" / "core"
    found = [f"{p.relative_to(src)}:{i}" for p in sorted(src.rglob("*")) if p.suffix in (".h", ".cpp", ".inc")
             for i, line in enumerate(p.read_text().splitlines(), 1)
             if "std::vector<" in line.split("//")[0] and p.name != "alloc.h"]
    assert not found, found


# Builds one graph, then forks one grandchild per case: it sets up (a warm
# pool, a waiting thread, a first exception), caps its address space at the
# size in use plus the margin, with "fill" also takes every byte malloc can
# still give, and makes the call. Prints [case, margin, wait status, last
# line of the grandchild's standard error] for every case.
SWEEP = r"""
import ctypes, json, math, os, resource, sys, tempfile, threading
from tamsel import _core
n = 200_000
g = _core.build_rx(n, False, [i // 5 for i in range(5 * n)], [(i * 7919 + 13) % n for i in range(5 * n)])
order = list(range(n))
calls = {
    "bfs_edges": lambda: g.bfs_edges(0, 10**9),
    "dfs_forward": lambda: g.dfs_forward([0], 10**9),
    "bfs_tree": lambda: g.bfs_tree(0, math.inf),
    "dijkstra_tree": lambda: g.dijkstra_tree(0),
    "label_propagation": lambda: g.label_propagation(order),
    "reachable": lambda: g.reachable(0),
    "greedy_color": lambda: g.greedy_color(),
    "connected_components": lambda: g.connected_components(),
    "dijkstra_path": lambda: g.dijkstra_path(0, n - 1),
    "bfs_many": lambda: g.bfs_many(list(range(8)), math.inf),
    "bfs_tree_many": lambda: g.bfs_tree_many(list(range(8)), math.inf),
    "neighbors(-1)": lambda: g.neighbors(-1),
}
libc = ctypes.CDLL(None)
libc.malloc.restype = ctypes.c_void_p
libc.malloc.argtypes = [ctypes.c_size_t]

def outcome(call):
    try:
        call()
        return 0
    except (MemoryError, OverflowError):
        return 3
    except BaseException:
        return 5

def grandchild(name, setup, margin):
    call = calls[name]
    if "warm" in setup:
        g.bfs_many([0, 1, 2, 3], 1.0)  # the pool and its workers exist before the cap
    if "thrown" in setup:
        outcome(lambda: g.neighbors(-1))  # the thread has thrown before
    result = []
    if "thread" in setup:  # a Python thread whose first call comes under the cap
        go = threading.Event()
        t = threading.Thread(target=lambda: (go.wait(), result.append(outcome(call))))
        t.start()
    with open("/proc/self/statm") as f:
        limit = int(f.read().split()[0]) * resource.getpagesize() + margin
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    if "fill" in setup:
        size = 1 << 24
        while size >= 8:
            if not libc.malloc(size):
                size //= 2
    if "thread" in setup:
        go.set()
        t.join()
        os._exit(result[0] if result else 6)
    os._exit(outcome(call))

out = []
for name, setup, margin in json.loads(sys.argv[1]):
    with tempfile.TemporaryFile() as err:
        pid = os.fork()
        if pid == 0:
            os.dup2(err.fileno(), 2)
            try:
                grandchild(name, setup, margin)
            finally:
                os._exit(7)
        status = os.waitpid(pid, 0)[1]
        err.seek(0)
        lines = err.read().decode(errors="replace").strip().splitlines()
    out.append([name + ("/" + setup if setup else ""), margin, status, lines[-1] if lines else ""])
print(json.dumps(out))
"""

MARGINS = [k << 10 for k in (256, 512, 1024, 2048, 4096)]
SWEPT = ["bfs_edges", "dfs_forward", "bfs_tree", "dijkstra_tree", "label_propagation", "reachable",
         "greedy_color", "connected_components", "dijkstra_path", "bfs_many", "bfs_tree_many"]
CASES = ([[name, "", m] for name in SWEPT for m in MARGINS]
         + [[name, "warm", m] for name in ("bfs_many", "bfs_tree_many") for m in MARGINS]
         + [[name, "thread", m] for name in ("bfs_tree", "neighbors(-1)") for m in MARGINS[::2]]
         # malloc exhausted: the first throw on a thread, a throw whose note
         # cannot be made by the C++ allocator, a fresh thread, warm workers
         + [["neighbors(-1)", "fill", 4 << 20], ["neighbors(-1)", "thrown fill", 4 << 20],
            ["bfs_tree", "fill", 4 << 20], ["bfs_tree", "thread fill", 4 << 20],
            ["neighbors(-1)", "thread fill", 4 << 20], ["bfs_many", "warm fill", 4 << 20]])
REPORT = re.compile(r"memory allocation of [0-9]+ bytes failed")


@capped
def test_every_thread_ends_as_stated():
    env = dict(os.environ, TAMSEL_NUM_THREADS="4")
    r = subprocess.run([sys.executable, "-c", SWEEP, json.dumps(CASES)], check=False, capture_output=True, text=True,
                       timeout=300, env=env)
    assert r.returncode == 0, r.stderr
    wrong = []
    for case, margin, status, last in json.loads(r.stdout):
        ended_well = (os.WIFEXITED(status) and os.WEXITSTATUS(status) in (0, 3)) or (
            os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGABRT and REPORT.fullmatch(last))
        if not ended_well:
            wrong.append((case, margin, os.WEXITSTATUS(status) if os.WIFEXITED(status) else -os.WTERMSIG(status),
                          last))
    assert not wrong, wrong


def test_thread_locals_are_static():
    # A thread_local in dynamic thread-local storage is allocated on a
    # thread's first access, and the C library ends the process itself when
    # that fails (support/per_thread.h).
    src = pathlib.Path(__file__).resolve().parent.parent / "src" / "core"
    found = [f"{p.relative_to(src)}:{i}" for p in sorted(src.rglob("*")) if p.suffix in (".h", ".cpp", ".inc")
             for i, line in enumerate(p.read_text().splitlines(), 1)
             if "thread_local" in line.split("//")[0] and "TAMSEL_STATIC_TLS thread_local" not in line]
    assert not found, found
