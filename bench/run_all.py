"""Runs every benchmark script of this folder (bench_*.py, in name order).

    python bench/run_all.py            # full sizes
    python bench/run_all.py --quick    # smaller graphs, a minute or two per script
    python bench/run_all.py centrality paths   # only scripts whose names contain a word

Each script runs in its own interpreter (worker pools are fixed at first use)
with this interpreter and environment, and prints its own tables: per
algorithm and graph the NetworkX time, the peers' times (rustworkx,
python-igraph), the tamsel._core time and the ratios; conversion is timed on
its own. The exit status is non-zero when a script fails.
"""

import argparse
import pathlib
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--quick", action="store_true", help="pass --quick to every script")
    p.add_argument("only", nargs="*", help="run only scripts whose names contain one of these words")
    args = p.parse_args(argv)
    scripts = sorted(HERE.glob("bench_*.py"))
    if args.only:
        scripts = [s for s in scripts if any(word in s.stem for word in args.only)]
    if not scripts:
        print("no benchmark script matched", file=sys.stderr)
        return 2
    failed = []
    for script in scripts:
        print(f"\n===== {script.name}{' --quick' if args.quick else ''} =====", flush=True)
        start = time.perf_counter()
        cmd = [sys.executable, str(script)] + (["--quick"] if args.quick else [])
        code = subprocess.run(cmd).returncode
        print(f"----- {script.name}: {'ok' if code == 0 else f'FAILED (exit {code})'}"
              f" in {time.perf_counter() - start:.1f} s", flush=True)
        if code != 0:
            failed.append(script.name)
    print(f"\n{len(scripts) - len(failed)} of {len(scripts)} benchmark scripts ran"
          + (f"; failed: {', '.join(failed)}" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
