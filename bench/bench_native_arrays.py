"""Construction throughput of build_native_arrays: edges per second.

Random int64 endpoints over a fixed node range with float64 weights, packed
as little-endian bytes (as a caller holding NumPy arrays would pass them).
Only the call itself is timed; the best of a few runs is printed, for an
undirected and a directed graph.
"""

import argparse
import os
import time

# Idle BLAS worker threads would only compete for the cores being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

from tamsel import _core  # noqa: E402


def arrays(edges, nodes, seed=1):
    rng = np.random.default_rng(seed)
    src = rng.integers(0, nodes, size=edges, dtype="<i8").tobytes()
    dst = rng.integers(0, nodes, size=edges, dtype="<i8").tobytes()
    weights = rng.random(edges, dtype=np.float64).astype("<f8").tobytes()
    return src, dst, weights


def best_of(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - t)
        del result
    return best


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="10^5 edges over 10^4 nodes")
    p.add_argument("--repeat", type=int, default=3)
    args = p.parse_args(argv)
    edges, nodes = (10**5, 10**4) if args.quick else (10**7, 10**6)
    src, dst, weights = arrays(edges, nodes)
    print(f"build_native_arrays: {edges} edges over {nodes} nodes, float64 weights")
    print(f"{'graph':12} {'seconds':>9} {'edges/s':>14}")
    for directed in (False, True):
        seconds = best_of(lambda: _core.build_native_arrays(src, dst, weights, nodes, directed, "weight"),
                          args.repeat)
        name = "directed" if directed else "undirected"
        print(f"{name:12} {seconds:9.3f} {edges / seconds:14,.0f}")


if __name__ == "__main__":
    main()
