"""_py_sum: the compensated sum against CPython's own sum() of floats (which
compensates from 3.12 on) and the plain sum against a left-to-right loop
(and against sum() before 3.12), compared bit for bit."""

import inspect
import math
import os
import shutil
import struct
import subprocess
import sys
from fractions import Fraction

import numpy as np
import pytest

import tamsel
from tamsel import _core


def float_lists(seed, count):
    """Seeded float lists: moderate and extreme magnitudes, cancellation,
    signed zeros, subnormals, the largest float, infinities and NaNs."""
    import math
    import random

    rng = random.Random(seed)
    common = [0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 0.1, 1e16, 1.0]
    rare = [1.7976931348623157e308, -1.7976931348623157e308, math.inf, -math.inf, math.nan]
    lists = []
    for i in range(count):
        spread = rng.choice([2, 8, 20, 308])  # decimal exponents drawn from +-spread
        values = []
        for _ in range(rng.randrange(0, 100)):
            r = rng.random()
            if r < 0.7:
                values.append(rng.gauss(0, 1) * 10.0 ** rng.randint(-spread, spread))
            elif r < 0.9 and values:  # cancel an earlier term, exactly or nearly
                values.append(-rng.choice(values) * rng.choice([1.0, 1.0 + 2**-52, 0.5]))
            elif r < 0.97 or i % 4:
                values.append(rng.choice(common))
            else:
                values.append(rng.choice(rare))
        lists.append(values)
    return lists


def same(a, b):
    """Equal bits, or both NaN: which NaN survives when two meet depends on
    the operand order a compiler picks for a commutative addition."""
    return a != a and b != b or struct.pack("<d", a) == struct.pack("<d", b)


def loop_sum(values):
    s = 0.0
    for x in values:
        s = s + x
    return s


@pytest.mark.parametrize("values,compensated,plain", [
    ([], 0.0, 0.0),
    ([1e100, 1.0, -1e100], 1.0, 0.0),
    ([0.1] * 10, 1.0, 0.9999999999999999),
    ([-0.0], 0.0, 0.0),  # the start value is +0.0
    ([-0.0, -0.0], 0.0, 0.0),
    ([math.inf, 1.0, -2.5], math.inf, math.inf),
    ([1e308, 1e308, -1e308], math.inf, math.inf),  # overflowed: the correction is not added
    ([math.inf, -math.inf], math.nan, math.nan),
    ([1.0, math.nan, 2.0], math.nan, math.nan),
])
def test_literal_cases(values, compensated, plain):
    for flag, expected in ((True, compensated), (False, plain)):
        got = _core._py_sum(values, flag)
        assert type(got) is float
        assert same(got, expected)


def test_matches_loop_and_this_interpreters_sum():
    compensates = sys.version_info >= (3, 12)
    for values in float_lists(seed=1, count=400):
        assert same(_core._py_sum(values, False), loop_sum(values)), values
        assert same(_core._py_sum(values, compensates), sum(values)), values


def interpreter_312():
    """A Python 3.12 or later other than this one, or None."""
    candidates = ["/root/.pyenv/versions/3.12.1/bin/python3.12", shutil.which("python3.12"),
                  shutil.which("python3.13")]
    for path in candidates:
        if path and os.path.exists(path):
            return path
    return None


def test_compensated_matches_sum_of_python_312():
    """Runs the built module under Python 3.12+ (the stable-ABI module loads
    there) and compares with that interpreter's compensating sum()."""
    python = interpreter_312()
    if python is None:
        pytest.skip("no Python 3.12 or later found")
    script = inspect.getsource(float_lists) + inspect.getsource(same) + inspect.getsource(loop_sum) + """
import sys
assert sys.version_info >= (3, 12), sys.version
from tamsel import _core
bad = 0
for seed in range(3):
    for values in float_lists(seed, 1000):
        if not same(_core._py_sum(values, True), sum(values)):
            bad += 1
            print("compensated", values)
        if not same(_core._py_sum(values, False), loop_sum(values)):
            bad += 1
            print("plain", values)
print("mismatches", bad)
"""
    package_root = os.path.dirname(os.path.dirname(tamsel.__file__))
    env = dict(os.environ, PYTHONPATH=package_root)
    done = subprocess.run([python, "-c", "import struct\n" + script], env=env, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[-1] == "mismatches 0", done.stdout[-2000:]


def test_values_by_float_conversion():
    # ints, bools, objects with __float__ or __index__, NumPy scalars; any
    # sequence but a str.
    class Index:
        def __index__(self):
            return 3

    values = [1, True, Fraction(1, 4), Index(), np.float32(0.5), np.int64(2)]
    assert _core._py_sum(values, True) == _core._py_sum(tuple(values), False) == 7.75
    assert _core._py_sum(range(4), np.bool_(False)) == 6.0


@pytest.mark.parametrize("args,error,message,note", [
    (("12", True), TypeError, None, "values"),
    ((iter([1.0]), True), TypeError, "'list_iterator' object is not an instance of 'Sequence'", "values"),
    (([1.0, None], True), TypeError, None, "values"),
    (([1.0, "x"], False), TypeError, None, "values"),
    (([10**400], False), OverflowError, None, "values"),
    (([1.0], 1), TypeError, "'int' object is not an instance of 'bool'", "compensated"),
    (([1.0], None), TypeError, "'None' is not an instance of 'bool'", "compensated"),
])
def test_conversion_errors(args, error, message, note):
    with pytest.raises(error) as info:
        _core._py_sum(*args)
    if message:
        assert str(info.value) == message
    assert info.value.__notes__ == [f"while processing '{note}'"]


def test_binding_and_docstring():
    assert _core._py_sum.__text_signature__ == "(values, compensated)"
    assert _core._py_sum.__doc__ == "CPython's float `sum()` (exposed for tests)."
    assert _core._py_sum(compensated=False, values=[0.5]) == 0.5
    with pytest.raises(TypeError, match=r"^_py_sum\(\) missing 1 required positional argument: 'compensated'$"):
        _core._py_sum([1.0])
