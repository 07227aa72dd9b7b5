"""An allocation that the address space cannot hold ends the process with
"memory allocation of N bytes failed" naming the size asked for. Each case
runs in a child whose address space is capped just above what it uses once
the graph is built (an edgeless graph of 10^7 nodes, so the sizes of the
first graph-sized buffer are known exactly); no vector in the sources
bypasses the allocator that reports."""

import os
import pathlib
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
