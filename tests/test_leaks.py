"""Repeated calls do not grow memory: every registered method and module
function, called many times on a 300-node graph, successfully and with a
refused argument, keeps the interpreter's allocated block count and the C
heap's bytes in use level.

The heap figure is glibc's in-use count, or the address sanitizer's own
count in the sanitizer run (where the leak check at exit also covers every
native allocation). Each workload runs three rounds and the smallest growth
counts: a leak grows every round, caches and free lists fill only once.

Every reading is taken settled: after a garbage collection (no garbage
waiting for the collector's next turn) and with the interpreter's type
attribute cache emptied. That cache keeps a reference to the name of every
lookup it missed, in one of 4096 slots chosen by the name's address; a C
call such as PyObject_GetAttrString makes a fresh name each time. Where a
freed name's address comes back at once (the interpreter's own allocator,
glibc) the next name replaces it, but the sanitizer's allocator holds freed
memory back, so every call fills another slot, some 70 bytes each, until the
cache is full: a few thousand calls, far more than a warm-up, and the figure
then depended on what ran before.
"""

import ctypes
import gc
import sys

import pytest

from tamsel import _core
from calls import ENTRIES, Fixture, canonical, registered, resolve, target, valid_args

REGISTERED = registered()
LIVE = [e for e in ENTRIES if e.qualname in REGISTERED]
CALLS = 150
ROUNDS = 3

_process = ctypes.CDLL(None)


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
                 "fordblks", "keepcost")]


def _heap_meter():
    if hasattr(_process, "__sanitizer_get_current_allocated_bytes"):
        fn = _process.__sanitizer_get_current_allocated_bytes
        fn.restype = ctypes.c_size_t
        return fn
    if hasattr(_process, "mallinfo2"):
        fn = _process.mallinfo2
        fn.restype = _MallInfo2

        def in_use():
            info = fn()
            return info.uordblks + info.hblkhd
        return in_use
    return None


HEAP = _heap_meter()


def blocks():
    return sys.getallocatedblocks()


@pytest.fixture(scope="module", autouse=True)
def frozen_heap():
    # The objects alive before these tests are left out of the collections
    # below (each then scans only what the calls made), and kept.
    gc.collect()
    gc.freeze()
    yield
    gc.unfreeze()


def settled():
    """(interpreter blocks, heap bytes) with no garbage and no cached lookups."""
    gc.collect()
    sys._clear_type_cache()
    return blocks(), HEAP() if HEAP else 0


def growth(call):
    """(smallest block growth, smallest heap growth) over the rounds."""
    for _ in range(CALLS // 3):
        call()
    block_growth, heap_growth = [], []
    for _ in range(ROUNDS):
        b0, h0 = settled()
        for _ in range(CALLS):
            call()
        b1, h1 = settled()
        block_growth.append(b1 - b0)
        heap_growth.append(h1 - h0)
    return min(block_growth), min(heap_growth)


def assert_level(call):
    b, h = growth(call)
    # One leaked object per call grows the blocks by CALLS; one leaked
    # graph-sized buffer (300 nodes) the heap by more than 64 bytes a call.
    assert b < CALLS // 4, f"{b} interpreter blocks more after {CALLS} calls"
    if HEAP is not None:
        assert h < 64 * CALLS, f"{h} heap bytes more after {CALLS} calls"


def quiet(fn, args):
    def call():
        try:
            fn(*args)
        except Exception:
            pass
    return call


_BIG = []


def big():
    """The 300-node fixture, made once (the calls only read it)."""
    if not _BIG:
        _BIG.append(Fixture("big"))
    return _BIG[0]


@pytest.mark.parametrize("entry", LIVE, ids=repr)
def test_repeated_calls(entry):
    f = big()
    fn, args = target(entry, f), valid_args(entry, f)
    canonical(fn(*args))  # the valid call works on this graph
    assert_level(quiet(fn, args))


def refused(entry, f):
    """Argument lists that fail: a refused value of the first parameter that
    has one, and a failed check of the first checked parameter."""
    out = []
    for attr in ("bad", "checked"):
        for i, p in enumerate(entry.params):
            cases = getattr(p.kind, attr)
            if cases:
                args = valid_args(entry, f)
                args[i] = resolve(cases[0][0], f)
                out.append(args)
                break
    for overrides, *_ in entry.extra[:1]:
        args = valid_args(entry, f)
        names = [p.name for p in entry.params]
        for name, value in overrides.items():
            args[names.index(name)] = resolve(value, f)
        out.append(args)
    return out


@pytest.mark.parametrize("entry", [e for e in LIVE if e.params], ids=repr)
def test_repeated_refusals(entry):
    f = big()
    fn = target(entry, f)
    for args in refused(entry, f):
        with pytest.raises(Exception):
            fn(*args)
        assert_level(quiet(fn, args))


def test_repeated_builds_and_loads():
    f = big()

    def call():
        g = _core.build_graph(f.nodes, f.index, f.G._adj, True, [("weight", 1)])
        g.load_exact_pred(f.nodes, f.index, f.G._pred, [("weight", 1)])
        g.__reduce__()
    assert_level(call)
