"""Construction throughput of build_native_arrays: edges per second.

Random int64 endpoints over a fixed node range with float64 weights, packed
as little-endian bytes (as a caller holding NumPy arrays would pass them).
Only the call itself is timed; the best of a few runs is printed (and how far
the median run lies above it), for an undirected and a directed graph.
"""

import argparse
import os

# Idle BLAS worker threads would only compete for the cores being measured.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

from tamsel import _core  # noqa: E402
from timing import LEGEND, cell, head, measure  # noqa: E402


def arrays(edges, nodes, seed=1):
    rng = np.random.default_rng(seed)
    src = rng.integers(0, nodes, size=edges, dtype="<i8").tobytes()
    dst = rng.integers(0, nodes, size=edges, dtype="<i8").tobytes()
    weights = rng.random(edges, dtype=np.float64).astype("<f8").tobytes()
    return src, dst, weights


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="10^5 edges over 10^4 nodes")
    p.add_argument("--repeat", type=int, default=3)
    args = p.parse_args(argv)
    edges, nodes = (10**5, 10**4) if args.quick else (10**7, 10**6)
    src, dst, weights = arrays(edges, nodes)
    print(f"build_native_arrays: {edges} edges over {nodes} nodes, float64 weights")
    print(LEGEND)
    print(f"{'graph':12} {head('seconds')} {'edges/s':>14}")
    for directed in (False, True):
        seconds = measure(lambda: _core.build_native_arrays(src, dst, weights, nodes, directed, "weight"),
                          args.repeat)
        name = "directed" if directed else "undirected"
        print(f"{name:12} {cell(seconds)} {edges / seconds.min:14,.0f}")


if __name__ == "__main__":
    main()
