"""Every benchmark script takes the --quick flag that bench/run_all.py passes."""

import pathlib
import subprocess
import sys

import pytest

BENCH = pathlib.Path(__file__).resolve().parent.parent / "bench"


@pytest.mark.parametrize("script", sorted(p.name for p in BENCH.glob("bench_*.py")))
def test_takes_quick(script):
    r = subprocess.run([sys.executable, str(BENCH / script), "--quick", "--help"],
                       capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stderr
    assert "--quick" in r.stdout
